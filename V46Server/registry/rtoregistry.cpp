/*
 * Keeps the object registry as a flat vector of packed 363-byte entries behind a 44-byte header,
 * with two hash indexes into that vector: entry id to position, and a packed (controller serial,
 * kind, number) key to position. Load checks a file image before copying entries in and bounding
 * their text. Save and SaveStamped write header and entries to the file, and Image lets a change
 * be built on a copy, written, then taken over by Replace. Clear, Load, Replace and RemoveIf end
 * by rebuilding both indexes, while AddRto indexes only its one new entry.
 */
#include "rtoregistry.h"

#include <QFile>
#include <algorithm>
#include <cstring>

#include "bytecasts.h"
#include "filereplace.h"
#include "global_def.h"
#include "qslog.h"
#include "qtutils.h"

RtoRegistry* pRtoConfigList = nullptr;

// Creates the registry on the first call; every later call returns that same object.
RtoRegistry& Registry() {
  if (!pRtoConfigList) pRtoConfigList = new RtoRegistry;
  return *pRtoConfigList;
}

QString RtoConfigFilePath() { return DEF_ROOT_DIR + "/RtoConfig.cfg"; }

namespace {

// Serial goes in bits 36 and up, the kind's low 4 bits in bits 32 to 35, and the number in the low
// 32 bits. For example, serial 4660, kind 2 and number 1 give 4660<<36 | 2<<32 | 1.
quint64 HwKey(uint32_t serial, uint8_t kind, uint32_t number) {
  return static_cast<quint64>(serial) << 36 | static_cast<quint64>(kind & 0xF) << 32 | number;
}

// Header and entries straight from memory, without a copy of the whole block.
bool WriteBlock(const QString& path, RTO_CONFIG_LIST32 header, const std::vector<RTO32>& entries) {
  // The header is a copy, so the count is set here without touching the caller's header.
  header.cntRto = static_cast<int32_t>(entries.size());
  return WriteFileAtomic(path, {{BytesOf(&header), sizeof header},
                                {BytesOf(entries.data()), entries.size() * sizeof(RTO32)}});
}

// The field is zeroed first and at most 31 bytes are copied, so the stamp always ends in a zero
// byte; "dd.MM.yyyy hh:mm:ss" is 19 bytes and fits whole.
void StampHeader(RTO_CONFIG_LIST32& header, const QString& time) {
  const QByteArray text = time.toUtf8();
  std::memset(header.timeDataSave, 0, sizeof header.timeDataSave);
  std::memcpy(header.timeDataSave, text.constData(), std::min(static_cast<size_t>(text.size()), sizeof header.timeDataSave - 1));
}

// Steps back from position max while that byte is a UTF-8 continuation byte (10xxxxxx), so the cut
// lands before a character's lead byte. With max 63 and two-byte letters from offset 0, s[63] is
// the second byte of the letter at 62, so 62 bytes are kept.
std::string CutUtf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

// Little-endian, bcp in bytes 0-1 and number in 2-3. ZoneNumber over these bytes then reads bcp |
// number<<16, which is the number IndexOfDetectorOf builds for its key.
void RTO32::SetTcoId(uint16_t bcp, uint16_t number) {
  std::memset(HWObjectID, 0, sizeof HWObjectID);
  HWObjectID[0] = static_cast<uint8_t>(bcp & 0xFF);
  HWObjectID[1] = static_cast<uint8_t>(bcp >> 8);
  HWObjectID[2] = static_cast<uint8_t>(number & 0xFF);
  HWObjectID[3] = static_cast<uint8_t>(number >> 8);
}

// Little-endian, so 0x00AA1A is stored as 1A AA 00 00.
void RTO32::SetZoneNumber(uint32_t number) {
  std::memset(HWObjectID, 0, sizeof HWObjectID);
  for (int i = 0; i < 4; ++i) HWObjectID[i] = static_cast<uint8_t>(number >> (8 * i));
}

// strnlen stops at the field size, so a name with no zero byte gives all 64 bytes and nothing past
// them.
std::string RTO32::Name() const { return std::string(FriendlyName, strnlen(FriendlyName, sizeof FriendlyName)); }

void RTO32::SetName(const std::string& utf8) {
  std::memset(FriendlyName, 0, sizeof FriendlyName);
  // At most 63 bytes are copied, so the last byte stays zero from the memset.
  const std::string cut = CutUtf8(utf8, sizeof FriendlyName - 1);
  std::memcpy(FriendlyName, cut.data(), cut.size());
}

RtoRegistry::RtoRegistry() { Clear(); }

// The default header carries nextRtoId 1 and the valid tag, and is stamped with the current time.
void RtoRegistry::Clear() {
  header = RTO_CONFIG_LIST32();
  StampHeader(header, NowText("dd.MM.yyyy hh:mm:ss"));
  listRto.clear();
  Reindex();
}

bool RtoRegistry::Load(const QString& path) {
  // Clearing first means every failed return below leaves an empty, indexed registry.
  Clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  RTO_CONFIG_LIST32 h;
  // A file shorter than the 44-byte header is refused before it is read.
  if (bytes.size() < static_cast<int>(sizeof h)) return false;
  std::memcpy(&h, bytes.constData(), sizeof h);
  // The count must match the bytes really there before anything is allocated.
  if (h.tag != kRtoConfigTag || h.cntRto < 0 ||
      static_cast<qint64>(h.cntRto) * static_cast<qint64>(sizeof(RTO32)) > bytes.size() - static_cast<qint64>(sizeof h)) {
    LOG_WARN() << "RtoConfig.cfg is not valid; the registry starts empty";
    return false;
  }
  // The stored time text is forced to end within its 32 bytes.
  h.timeDataSave[sizeof h.timeDataSave - 1] = 0;
  header = h;
  listRto.resize(static_cast<size_t>(h.cntRto));
  if (!listRto.empty())  // an empty vector may have no storage at all
    std::memcpy(static_cast<void*>(listRto.data()), bytes.constData() + sizeof h, listRto.size() * sizeof(RTO32));
  for (RTO32& e : listRto) {
    // Every text field is kept within its bound; the state names return with the next state.
    e.FriendlyName[sizeof e.FriendlyName - 1] = 0;
    e.FriendlyNameState[sizeof e.FriendlyNameState - 1] = 0;
    e.pRtoState.Name[0] = 0;
    e.pRtoState.FriendlyName[0] = 0;
  }
  // Rebuilds both indexes over the entries just copied in.
  Reindex();
  return true;
}

// Copies the whole registry into an Image, then builds the bytes from that copy.
QByteArray RtoRegistry::Serialize() const { return Copy().Bytes(); }

QByteArray RtoRegistry::Image::Bytes() const {
  RTO_CONFIG_LIST32 h = header;
  h.cntRto = static_cast<int32_t>(entries.size());
  QByteArray out(BytesOf(&h), sizeof h);
  // Takes the entries' bytes straight from the vector; the header's count comes from
  // entries.size(), not from the stored header.
  out.append(BytesOf(entries.data()), static_cast<int>(entries.size() * sizeof(RTO32)));
  return out;
}

bool RtoRegistry::Image::Save(const QString& path) const { return WriteBlock(path, header, entries); }

void RtoRegistry::Image::Stamp(const QString& time) { StampHeader(header, time); }

// The swap takes the image's entries without copying them; the previous list leaves with the
// by-value image.
void RtoRegistry::Replace(Image image) {
  header = image.header;
  header.cntRto = static_cast<int32_t>(image.entries.size());
  listRto.swap(image.entries);
  Reindex();
}

bool RtoRegistry::Save(const QString& path) {
  // The count in memory is updated even when the write fails.
  header.cntRto = static_cast<int32_t>(listRto.size());
  return WriteBlock(path, header, listRto);
}

bool RtoRegistry::SaveStamped(const QString& path, const QString& time) {
  RTO_CONFIG_LIST32 stamped = header;
  StampHeader(stamped, time);
  if (!WriteBlock(path, stamped, listRto)) return false;
  // The stamped header is taken over only after the write succeeded, so a failed save leaves the
  // old stamp.
  header = stamped;
  header.cntRto = static_cast<int32_t>(listRto.size());
  return true;
}

// Rebuilds both indexes from scratch; positions are the current vector positions, so any reorder
// or removal needs this call.
void RtoRegistry::Reindex() {
  mById.clear();
  mByHw.clear();
  mById.reserve(static_cast<int>(listRto.size()));
  for (int i = 0; i < static_cast<int>(listRto.size()); ++i) {
    const RTO32& e = listRto[static_cast<size_t>(i)];
    const int32_t id = e.ID;  // packed fields are read by value, never bound to references
    // The first entry with a given id wins, and later duplicates stay out of mById.
    if (!mById.contains(id)) mById.insert(id, i);
    IndexHw(i);
  }
}

// The first entry of a (controller, kind, number), except that an entry that exists is
// preferred to one that does not: after a detector's type changed, its events name the
// new entry, not the one left behind.
void RtoRegistry::IndexHw(int i) {
  // Any type other than detector is indexed as a zone. Both kinds use ZoneNumber() as the number,
  // which for a detector is bcp | number<<16.
  const RTO32& e = listRto[static_cast<size_t>(i)];
  // A detector by its whole TCOID: detectors of two sub-controllers may share a number.
  const quint64 key = HwKey(e.ParentHWID, e.HWObjectType == kHwDetector ? kHwDetector : kHwZone, e.ZoneNumber());
  auto it = mByHw.find(key);
  // A later entry takes the key only when the indexed one is marked not-existing and the later one
  // is not. An existing entry at 0 keeps the key against any later entry.
  if (it == mByHw.end()) mByHw.insert(key, i);
  else if (At(it.value()).bNotExist && !e.bNotExist) it.value() = i;
}

int RtoRegistry::IndexOfId(int32_t id) const { return mById.value(id, -1); }

// bcp 7 and number 9 give the number 7 | 9<<16 = 0x00090007, matching what SetTcoId stored.
int RtoRegistry::IndexOfDetectorOf(uint32_t serial, uint16_t bcp, uint16_t number) const {
  return mByHw.value(HwKey(serial, kHwDetector, static_cast<uint32_t>(bcp) | static_cast<uint32_t>(number) << 16), -1);
}

int RtoRegistry::IndexOfZoneOf(uint32_t serial, uint32_t zoneNumber) const {
  return mByHw.value(HwKey(serial, kHwZone, zoneNumber), -1);
}

// Tries the controller whose serial equals bcp first, then scans for the first detector entry with
// that TCOID under any controller. The scan does not prefer existing entries.
int RtoRegistry::IndexOfDetector(uint16_t bcp, uint16_t number) const {
  const int i = IndexOfDetectorOf(bcp, bcp, number);
  if (i >= 0) return i;
  for (int k = 0; k < Count(); ++k)
    if (At(k).HWObjectType == kHwDetector && At(k).TcoBcp() == bcp && At(k).TcoNumber() == number) return k;
  return -1;
}

// Updates the indexes for the appended entry only; a duplicate id keeps its earlier mapping.
void RtoRegistry::AddRto(const RTO32& entry) {
  listRto.push_back(entry);
  const int i = static_cast<int>(listRto.size()) - 1;
  const int32_t id = entry.ID;
  if (!mById.contains(id)) mById.insert(id, i);
  IndexHw(i);
}

// Starts from 0, so an empty registry or one with only negative ids gives 0.
int32_t RtoRegistry::HighestId() const {
  int32_t highest = 0;
  for (const RTO32& e : listRto) highest = qMax(highest, static_cast<int32_t>(e.ID));
  return highest;
}

std::string RtoRegistry::NameWithZone(int index, size_t length) const {
  const RTO32& e = At(index);
  // Only types 0 to 9 count as detectors; zones, and detectors whose parent zone id is not found,
  // get the plain name.
  if (!e.IsDetector()) return e.Name();
  const int zone = IndexOfId(e.ParentZoneID);
  if (zone < 0) return e.Name();
  const std::string combined = At(zone).Name() + " : " + e.Name();
  // Strictly shorter: with length 100, a 99-byte combined name is used, while a 100-byte one falls
  // back to the plain name.
  return combined.size() < length ? combined : e.Name();
}
