/*
 * Keeps the latest events twice: as heap records in a list, and as a ring file of an 8-byte header
 * (head, tail) followed by 1040-byte slots. Read rebuilds the list by walking the file from tail
 * to head. Save appends to the list and then calls WriteSlot, which writes the slot in place and
 * then the header through a descriptor kept open between saves. Each written slot is marked for
 * the background flush. A failed write closes the file, so the next save opens it again and
 * rereads head and tail.
 */
#include "eventring.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qslog.h"

std::string RTO_EVENT_STATE_BUFFER::Text() const {
  // The text is NUL-padded, so the first NUL ends it; with no NUL, all 1024 bytes are text.
  const void* end = std::memchr(buf, 0, sizeof buf);
  return std::string(buf, end ? static_cast<const char*>(end) - buf : sizeof buf);
}

EventRing::~EventRing() {
  CloseFile();
  qDeleteAll(saveProtocolRecords);
}

namespace {

bool ReadHeader(QFile& f, int32_t& head, int32_t& tail) {
  int32_t h[2] = {0, 0};
  if (!f.seek(0) || f.read(reinterpret_cast<char*>(h), sizeof h) != static_cast<qint64>(sizeof h)) return false;
  head = h[0];
  tail = h[1];
  return true;
}

bool InRange(int32_t index) { return index >= 0 && index < EventRing::kSlots; }

}  // namespace

void EventRing::Read() {
  // Records already held are freed first, so a second Read replaces the list rather than adding to
  // it.
  qDeleteAll(saveProtocolRecords);
  saveProtocolRecords.clear();
  QFile f(mPath);
  if (!f.open(QIODevice::ReadOnly)) return;
  int32_t head = 0, tail = 0;
  if (!ReadHeader(f, head, tail) || !InRange(head) || !InRange(tail)) {
    // An empty file passes without a warning; only a file with bytes but a bad header is reported.
    if (f.size() > 0) LOG_WARN() << "SaveProtQue.dat has a damaged header; the saved events are not read";
    return;
  }
  // Slots run from tail up to head, wrapping at kSlots: tail 998 and head 2 read slots 998, 999, 0
  // and 1; head equal to tail reads none.
  for (int32_t k = tail; k != head; k = (k + 1) % kSlots) {
    auto* slot = new RTO_EVENT_STATE_BUFFER;
    if (!f.seek(kHeader + static_cast<qint64>(k) * sizeof *slot) ||
        f.read(reinterpret_cast<char*>(slot), sizeof *slot) != static_cast<qint64>(sizeof *slot)) {
      delete slot;
      // A short file ends the reading, keeping the slots already read.
      break;
    }
    saveProtocolRecords.append(slot);
  }
}

bool EventRing::CreateNew() {
  QFile f(mPath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // All-zero bytes give head and tail both 0, an empty ring, at the full size of 8 + 1000 × 1040 =
  // 1,040,008 bytes.
  const QByteArray zeros(static_cast<int>(kFileSize), '\0');
  return f.write(zeros) == zeros.size();
}

void EventRing::SetPath(const QString& path) {
  CloseFile();
  mPath = path;
  mNativePath = QFile::encodeName(path);
  mSync.SetPath(path);
}

void EventRing::CloseFile() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

// A file replaced or truncated under the ring is opened again and its header read anew.
bool EventRing::StillTheOpenFile() const {
  struct stat st;
  return ::stat(mNativePath.constData(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == mDevice &&
         static_cast<uint64_t>(st.st_ino) == mInode && st.st_size >= kHeader;
}

bool EventRing::OpenAndReadHeader() {
  const QByteArray& path = mNativePath;
  mFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (mFd < 0) return false;
  int32_t h[2] = {0, 0};
  // A short header, which includes the empty file O_CREAT has just made, or an index out of range
  // replaces the file with an empty ring, and its old slots are lost.
  if (::pread(mFd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || !InRange(h[0]) || !InRange(h[1])) {
    CloseFile();
    if (!CreateNew()) return false;
    mFd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (mFd < 0) return false;
    h[0] = h[1] = 0;
  }
  struct stat st;
  if (::fstat(mFd, &st) != 0) {
    CloseFile();
    return false;
  }
  // The identity comes from the open descriptor, so StillTheOpenFile compares the path against the
  // very file being written.
  mDevice = static_cast<uint64_t>(st.st_dev);
  mInode = static_cast<uint64_t>(st.st_ino);
  mHead = h[0];
  mTail = h[1];
  return true;
}

bool EventRing::EnsureOpen() {
  if (mFd >= 0 && StillTheOpenFile()) return true;
  CloseFile();
  if (OpenAndReadHeader()) return true;
  LOG_ERROR() << "SaveProtQue.dat cannot be written";
  return false;
}

// Slots are written in place: a slot first, then head and tail in one 8-byte write, so
// a crash leaves the ring with or without the new event, never a torn header.
bool EventRing::WriteSlot(const RTO_EVENT_STATE_BUFFER& slot) {
  if (!EnsureOpen()) return false;
  int32_t head = (mHead + 1) % kSlots;
  // When the advanced head meets the tail, the oldest slot is given up: head 999 and tail 0 give
  // head 0 and tail 1, so one slot stays free and at most 999 events are kept.
  int32_t tail = head == mTail ? (mTail + 1) % kSlots : mTail;
  const int32_t h[2] = {head, tail};
  if (::pwrite(mFd, &slot, sizeof slot, kHeader + static_cast<off_t>(mHead) * sizeof slot) !=
          static_cast<ssize_t>(sizeof slot) ||
      ::pwrite(mFd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
    CloseFile();  // the header is read from the file again at the next save
    return false;
  }
  // Head and tail advance in memory only after both writes succeed.
  mHead = head;
  mTail = tail;
  return true;
}

bool EventRing::Save(int64_t rtoId, uint32_t eventId, const std::string& text) {
  if (text.size() > sizeof RTO_EVENT_STATE_BUFFER::buf) return false;
  // The oldest slot kept in memory takes the new event once the memory is full.
  RTO_EVENT_STATE_BUFFER* slot = nullptr;
  // Once the list is past kMaxInMemory, its oldest record is taken off and that memory is reused
  // for the new event.
  while (saveProtocolRecords.size() > kMaxInMemory) {
    delete slot;
    slot = saveProtocolRecords.takeFirst();
  }
  // The reset matters because memcpy copies only the new text, so bytes of a longer old text would
  // otherwise remain past it.
  if (slot) *slot = RTO_EVENT_STATE_BUFFER();
  else slot = new RTO_EVENT_STATE_BUFFER;
  slot->rtoId = rtoId;
  slot->eventId = eventId;
  std::memcpy(slot->buf, text.data(), text.size());
  saveProtocolRecords.append(slot);
  // A failed file write still keeps the event in memory, and Save still returns true; only a
  // written slot is marked for flushing.
  if (WriteSlot(*slot)) mSync.MarkChanged();
  return true;
}

uint32_t EventRing::HighestEventId() const {
  uint32_t highest = 0;
  // 0 when no record is held.
  for (const RTO_EVENT_STATE_BUFFER* s : saveProtocolRecords) highest = qMax(highest, s->eventId);
  return highest;
}
