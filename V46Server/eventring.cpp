#include "eventring.h"

#include <QFile>
#include <cstring>

#include "qslog.h"

std::string RTO_EVENT_STATE_BUFFER::Text() const {
  const void* end = std::memchr(buf, 0, sizeof buf);
  return std::string(buf, end ? static_cast<const char*>(end) - buf : sizeof buf);
}

EventRing::~EventRing() { qDeleteAll(saveProtocolRecords); }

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
  qDeleteAll(saveProtocolRecords);
  saveProtocolRecords.clear();
  QFile f(mPath);
  if (!f.open(QIODevice::ReadOnly)) return;
  int32_t head = 0, tail = 0;
  if (!ReadHeader(f, head, tail) || !InRange(head) || !InRange(tail)) {
    if (f.size() > 0) LOG_WARN() << "SaveProtQue.dat has a damaged header; the saved events are not read";
    return;
  }
  for (int32_t k = tail; k != head; k = (k + 1) % kSlots) {
    auto* slot = new RTO_EVENT_STATE_BUFFER;
    if (!f.seek(kHeader + static_cast<qint64>(k) * sizeof *slot) ||
        f.read(reinterpret_cast<char*>(slot), sizeof *slot) != static_cast<qint64>(sizeof *slot)) {
      delete slot;
      break;
    }
    saveProtocolRecords.append(slot);
  }
}

bool EventRing::CreateNew() {
  QFile f(mPath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray zeros(static_cast<int>(kFileSize), '\0');
  return f.write(zeros) == zeros.size();
}

// Slots are written in place: a slot first, then head and tail in one 8-byte write, so
// a crash leaves the ring with or without the new event, never a torn header.
bool EventRing::WriteSlot(const RTO_EVENT_STATE_BUFFER& slot) {
  QFile f(mPath);
  if (!f.open(QIODevice::ReadWrite)) {
    if (!CreateNew() || !f.open(QIODevice::ReadWrite)) {
      LOG_ERROR() << "SaveProtQue.dat cannot be written";
      return false;
    }
  }
  int32_t head = 0, tail = 0;
  if (!ReadHeader(f, head, tail) || !InRange(head) || !InRange(tail)) {
    f.close();
    if (!CreateNew() || !f.open(QIODevice::ReadWrite)) return false;
    head = tail = 0;
  }
  if (!f.seek(kHeader + static_cast<qint64>(head) * sizeof slot) ||
      f.write(reinterpret_cast<const char*>(&slot), sizeof slot) != static_cast<qint64>(sizeof slot))
    return false;
  head = (head + 1) % kSlots;
  if (head == tail) tail = (tail + 1) % kSlots;
  const int32_t h[2] = {head, tail};
  return f.seek(0) && f.write(reinterpret_cast<const char*>(h), sizeof h) == static_cast<qint64>(sizeof h);
}

bool EventRing::Save(int64_t rtoId, uint32_t eventId, const std::string& text) {
  auto* slot = new RTO_EVENT_STATE_BUFFER;
  if (text.size() > sizeof slot->buf) {
    delete slot;
    return false;
  }
  slot->rtoId = rtoId;
  slot->eventId = eventId;
  std::memcpy(slot->buf, text.data(), text.size());
  while (saveProtocolRecords.size() > kMaxInMemory) delete saveProtocolRecords.takeFirst();
  saveProtocolRecords.append(slot);
  if (WriteSlot(*slot)) mSync.MarkChanged();
  return true;
}

uint32_t EventRing::HighestEventId() const {
  uint32_t highest = 0;
  for (const RTO_EVENT_STATE_BUFFER* s : saveProtocolRecords) highest = qMax(highest, s->eventId);
  return highest;
}
