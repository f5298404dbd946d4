// Texts that need the controller's words or the object registry: name words, object
// number texts, the protocol line and the event of a controller event record.
#include <QString>
#include <QStringBuilder>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bcptime.h"
#include "cbcp.h"
#include "codemaps.h"
#include "eventtexts.h"
#include "hardwarenames.h"
#include "namewords.h"
#include "paramtexts.h"
#include "romtexts.h"
#include "rtoregistry.h"
#include "textformat.h"

namespace {

// The object number is kept as six four-bit digits packed two to a byte in Digit; a digit of
// kNibbleEnd ends the number and kNibbleStar stands for '*'.
constexpr int kNibbles = 6;
constexpr uint8_t kNibbleEnd = 0xA;
constexpr uint8_t kNibbleStar = 0xB;
constexpr const char* kZoneText = "Зона :";
constexpr const char* kUnknownObjectText = " Неизвестый объект. ";

// Even positions read the high half of a byte and odd positions the low half: position 3 reads the
// low half of digit[1].
uint8_t Nibble(const uint8_t (&digit)[3], int pos) {
  const uint8_t b = digit[pos / 2];
  return pos % 2 == 0 ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0xF);
}

// Only the addressed half is replaced and the other half is kept: writing 5 at position 2 of a
// byte holding 0xAB gives 0x5B.
void SetNibble(uint8_t (&digit)[3], int pos, uint8_t v) {
  uint8_t& b = digit[pos / 2];
  b = pos % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | v << 4) : static_cast<uint8_t>((b & 0xF0) | v);
}

// The result starts zeroed, so any field that UnpackTime leaves untouched reads as 0.
RTime Unpack(uint32_t packed) {
  RTime t{};
  UnpackTime(packed, &t);
  return t;
}

QString Rom(unsigned n) { return QString::fromUtf8(GetRomText(n)); }

// Appends the number after " N": number 7 gives the ROM text followed by " N7".
QString NumberedRom(unsigned n, unsigned number) { return Rom(n) + QString::fromLatin1(Format(" N%u", number).c_str()); }

// The registry entry that a zone or TCO record of controller `serial` names, or -1. The
// caller holds the registry lock. A record names an object of its own controller only:
// two controllers may both have a zone 1.
int FindObject(const RtoRegistry& reg, uint16_t serial, const ProtocolRecord& pr) {
  if (pr.ObjectType == ROBJTYPE_ZONE)
    return reg.IndexOfZoneOf(serial, static_cast<uint32_t>(static_cast<long>(pr.ObjectID.ZoneObject)));
  if (pr.ObjectType != ROBJTYPE_TCO) return -1;
  const TCOID id = pr.ObjectID.TCOObject;
  return reg.IndexOfDetectorOf(serial, id.BCP, id.ID);
}

// Unknown zones give an empty text, while unknown TCOs give the unknown-object text. A found TCO
// is prefixed with the zone label and its parent zone's name only when that zone is in the
// registry. Types with no case fall to ROM text 52.
QString ObjectPart(const RtoRegistry& reg, uint16_t serial, const ProtocolRecord& pr) {
  const TarskObject& o = pr.ObjectID;
  switch (pr.ObjectType) {
    case ROBJTYPE_ZONE: {
      const int i = FindObject(reg, serial, pr);
      return i < 0 ? QString() : QString::fromStdString(reg.At(i).Name()) + "  ";
    }
    case ROBJTYPE_TCO: {
      const int i = FindObject(reg, serial, pr);
      if (i < 0) return QString("  ") + kUnknownObjectText + "  ";
      QString s;
      const int zone = reg.IndexOfId(reg.At(i).ParentZoneID);
      if (zone >= 0) s = kZoneText + QString::fromStdString(reg.At(zone).Name());
      return s + "  " + QString::fromStdString(reg.At(i).Name()) + "  ";
    }
    case ROBJTYPE_HARDWARE: return CBcp::GetHardwareStringName(o.HardwareObject) + "  ";
    case ROBJTYPE_USER: return NumberedRom(87, o.UserObject);
    case ROBJTYPE_SYSTEMCLOCK: return Rom(312);
    case ROBJTYPE_RSPROGRAM: return NumberedRom(203, o.RSProgramObject);
    case ROBJTYPE_TCOGROUP: return NumberedRom(53, o.TCOGroupObject);
    case ROBJTYPE_TIMEZONE: return NumberedRom(131, o.TimeZoneObject);
    case ROBJTYPE_ACCESSLEVEL: return NumberedRom(175, o.AccessLevelObject);
    case ROBJTYPE_SPECIALDATES: return Rom(295);
    case ROBJTYPE_USERMESSAGE: {
      const RMessage& m = o.UserMessage;
      // Each message text number is lowered by one before it is looked up as a custom string.
      return NumberedRom(638, m.ID) + ": " + QString::fromUtf8(GetRCustomStringName(m.Text[0] - 1u)) + "  " +
             QString::fromUtf8(GetRCustomStringName(m.Text[1] - 1u));
    }
    default: return Rom(52);
  }
}

}  // namespace

// Starts from Init(). A '.' sets the Dotmap bit of the digit before it, and a dot before any digit
// is dropped. Reading stops at any other character or before a seventh digit. Example: "12.3"
// stores digits 1, 2, 3 and sets Dotmap bit 1.
long RObjectNumber::StringToRON(const char* str) {
  Init();
  if (str) {
    int filled = 0;
    for (const char* p = str; *p && filled <= kNibbles; ++p) {
      if (*p == '.') {
        if (filled > 0) Dotmap = static_cast<uint8_t>(Dotmap | 1u << (filled - 1));
        continue;
      }
      uint8_t v;
      if (*p >= '0' && *p <= '9') v = static_cast<uint8_t>(*p - '0');
      else if (*p == '*') v = kNibbleStar;
      else break;
      if (filled == kNibbles) break;
      SetNibble(Digit, filled++, v);
    }
  }
  return static_cast<long>(*this);
}

// Writes a digit or '*' for each position up to kNibbleEnd or the sixth, and a '.' after each
// digit whose Dotmap bit is set, always leaving room for the terminator. Digits 1, 2, 3, end with
// Dotmap 0b10 give "12.3"; size 1 gives "".
const char* RObjectNumber::RONToString(char* stringnum, unsigned size) const {
  if (!stringnum || size == 0) return stringnum;
  unsigned n = 0;
  for (int pos = 0; pos < kNibbles; ++pos) {
    const uint8_t v = Nibble(Digit, pos);
    if (v == kNibbleEnd) break;
    if (n + 1 >= size) break;  // the text is cut at the bound
    stringnum[n++] = v == kNibbleStar ? '*' : static_cast<char>('0' + v);
    if (((Dotmap >> pos) & 1u) && n + 1 < size) stringnum[n++] = '.';
  }
  stringnum[n] = 0;
  return stringnum;
}

// The lambda bounds dictionary lookups: an index at or above kUserWordCount yields nullptr instead
// of reading past mDictionary.
int CBcp::get_WordByID(unsigned ID, char* str, size_t size) const {
  return ::get_WordByID(ID, [this](unsigned i) { return i < kUserWordCount ? mDictionary[i].Rec : nullptr; }, str, size);
}

int CBcp::get_WordByID(unsigned ID, QString& str) const {
  return ::get_WordByID(ID, [this](unsigned i) { return i < kUserWordCount ? mDictionary[i].Rec : nullptr; }, str);
}

void CBcp::GetProtocolParamsString(const ProtocolParams& params, QString& qProtParam) {
  ::GetProtocolParamsString(params.Type, params.Data, qProtParam);
}

QString CBcp::GetHardwareStringName(const HardwareID& hid) { return ::GetHardwareStringName(hid.Type, hid.SerialNumber); }

QString CBcp::GetHardwareName(const HardwareID& hid) { return ::GetHardwareName(hid.Type, hid.SerialNumber); }

// A null record leaves an empty line. The line is the date and time, the event text, two spaces
// and the object part. The year follows a literal "20", so year 24 is printed as 2024.
void CBcp::CreateStringProtocolRecord(const ProtocolRecord* pPR, QString& strProtocol) const {
  strProtocol.clear();
  if (!pPR) return;
  const RTime t = Unpack(pPR->Time);
  QString event;
  GetEventString(pPR->Event, true, false, event);
  // Joined in one allocation (QStringBuilder): a line is made for every event.
  const std::string stamp = TwoDigitFields({t.Day, t.Month}, '.') + ".20" + TwoDigitFields({t.Year}, ' ') + ' ' +
                            TwoDigitFields({t.Hour, t.Min, t.Sec}, ':') + "  ";
  strProtocol = QLatin1String(stamp.c_str()) % event % QLatin1String("  ") % ObjectPart(Registry(), m_SerialNumber, *pPR);
}

QString CBcp::CreateStringProtocolRecord(const ProtocolRecord* pPR) const {
  QString line;
  CreateStringProtocolRecord(pPR, line);
  return line;
}

// The parameter text is built only for a non-null record; the overload returns nullptr for a null
// one.
ControllerEvent* CBcp::CreateControllerEvent(const ProtocolRecord* pPR) const {
  QString parameter;
  if (pPR) GetProtocolParamsString(pPR->Params, parameter);
  return CreateControllerEvent(pPR, parameter);
}

// The registry lock is held across the lookup and the reads in ObjectEventOf, as FindObject
// requires of its caller.
ControllerEvent* CBcp::CreateControllerEvent(const ProtocolRecord* pPR, const QString& parameter) const {
  if (!pPR) return nullptr;
  CAutoLock lock(&Registry().mLock);
  return ObjectEventOf(*pPR, parameter);
}

// Only zone and TCO records found in this controller's registry produce an event. The returned
// object is allocated with new for the caller. The date carries the full year (2000 + 24 = 2024).
// Parameter types 10 and 11 become "Operator" plus the data: data 3 gives "Operator3". Other types
// use the given text.
ControllerEvent* CBcp::ObjectEventOf(const ProtocolRecord& record, const QString& parameter) const {
  if (record.ObjectType != ROBJTYPE_ZONE && record.ObjectType != ROBJTYPE_TCO) return nullptr;
  const RtoRegistry& reg = Registry();
  const int i = FindObject(reg, m_SerialNumber, record);
  if (i < 0) return nullptr;
  auto* e = new ControllerEvent;
  e->rtoId = reg.At(i).ID;
  e->rtoName = reg.At(i).Name();
  const RTime t = Unpack(record.Time);
  e->eventId = BcpCodeMaps::CompileToRtoEvent(record.Event);
  if (const RTOEventDataStruct* desc = BcpCodeMaps::GetRtoEventDescription(e->eventId)) {
    e->eventType = desc->Type;
    if (desc->FriendlyName) e->eventName = desc->FriendlyName;
  }
  e->date = TwoDigitFields({t.Day, t.Month}, '.') + '.' + std::to_string(2000 + t.Year);
  e->time = TwoDigitFields({t.Hour, t.Min, t.Sec}, ':') + ' ';
  if (record.Params.Type == 10 || record.Params.Type == 11) e->parameter = "Operator" + std::to_string(record.Params.Data);
  else e->parameter = parameter.toStdString();
  return e;
}
