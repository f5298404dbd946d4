#include "eventring.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "bytecasts.h"
#include "damagedfile.h"
#include "qslog.h"
#include "ringplausible.h"
#include "startupproblems.h"

using RingLayout::InRange;

EventRing::~EventRing() { qDeleteAll(saveProtocolRecords); }

namespace {

bool ReadHeader(QFile& f, int32_t& head, int32_t& tail) {
  int32_t h[2] = {0, 0};
  if (!f.seek(0) || f.read(BytesOf(h), sizeof h) != static_cast<qint64>(sizeof h)) return false;
  head = h[0];
  tail = h[1];
  return true;
}

}  // namespace

void EventRing::Read() {
  ReadSlots();
  mWriter.Seed(saveProtocolRecords);
  // The file is made now, not at the first event: events that come while the disk is full
  // then still find their room taken.
  mWriter.OpenNow();
}

void EventRing::ReadSlots() {
  qDeleteAll(saveProtocolRecords);
  saveProtocolRecords.clear();
  mWriter.WaitWritten();  // the file as this ring saved it
  QFile f(mPath);
  if (!f.open(QIODevice::ReadOnly)) {
    KeepUnreadable();
    return;
  }
  int32_t head = 0, tail = 0;
  if (!ReadHeader(f, head, tail) || !InRange(head) || !InRange(tail)) {
    if (f.size() > 0) LOG_WARN() << "SaveProtQue.dat has a damaged header; the saved events are not read";
    return;
  }
  for (int32_t k = tail; k != head; k = (k + 1) % kSlots) {
    auto* slot = new RTO_EVENT_STATE_BUFFER;
    if (!f.seek(RingLayout::SlotOffset(k)) ||
        f.read(BytesOf(slot), sizeof *slot) != static_cast<qint64>(sizeof *slot)) {
      delete slot;
      break;
    }
    saveProtocolRecords.append(slot);
  }
  DropImplausible();
}

// A ring the server may not read would be written over with the events of this run once
// it can be written: what it held is kept aside first.
void EventRing::KeepUnreadable() {
  if (!QFileInfo::exists(mPath)) return;
  const QString kept = KeepDamagedFile(mPath);
  ReportStartupProblem(mPath + " cannot be read" + (kept.isEmpty() ? QString(" nor kept aside") : ", kept as " + kept) +
                       ": the events it held are not replayed");
}

// Slots whose numbers do not fit the others' are damaged: they are neither replayed nor
// counted for the numbering.
void EventRing::DropImplausible() {
  std::vector<uint32_t> numbers;
  numbers.reserve(static_cast<size_t>(saveProtocolRecords.size()));
  for (const RTO_EVENT_STATE_BUFFER* s : saveProtocolRecords) numbers.push_back(s->eventId);
  const std::vector<bool> keep = RingPlausible::Keep(numbers);
  QList<RTO_EVENT_STATE_BUFFER*> kept;
  for (size_t k = 0; k < keep.size(); ++k) {
    if (keep[k]) kept.append(saveProtocolRecords[static_cast<int>(k)]);
    else delete saveProtocolRecords[static_cast<int>(k)];
  }
  const int dropped = saveProtocolRecords.size() - kept.size();
  if (dropped > 0)
    LOG_WARN() << "SaveProtQue.dat: " << dropped << " damaged slots skipped (event numbers that do not fit the others)";
  saveProtocolRecords.swap(kept);
}

void EventRing::SetPath(const QString& path) {
  mPath = path;
  mWriter.SetPath(path);
}

bool EventRing::Save(int64_t rtoId, uint32_t eventId, const std::string& text, const RecordOrigin& origin) {
  if (text.size() > sizeof RTO_EVENT_STATE_BUFFER::buf) return false;
  // The oldest slot kept in memory takes the new event once the memory is full.
  RTO_EVENT_STATE_BUFFER* slot = nullptr;
  while (saveProtocolRecords.size() > kMaxInMemory) {
    delete slot;
    slot = saveProtocolRecords.takeFirst();
  }
  if (slot) *slot = RTO_EVENT_STATE_BUFFER();
  else slot = new RTO_EVENT_STATE_BUFFER;
  slot->rtoId = rtoId;
  slot->eventId = eventId;
  std::memcpy(slot->buf, text.data(), text.size());
  slot->SetOrigin(origin, text.size());
  saveProtocolRecords.append(slot);
  mLastSave = mWriter.Append(*slot);
  return true;
}

uint32_t EventRing::HighestEventId() const {
  uint32_t highest = 0;
  for (const RTO_EVENT_STATE_BUFFER* s : saveProtocolRecords) highest = qMax(highest, s->eventId);
  return highest;
}
