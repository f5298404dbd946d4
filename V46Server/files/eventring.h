#pragma once
// The ring of the latest events, in memory and in SaveProtQue.dat (head, tail and 1000
// slots of 1040 bytes; at most 999 events), so that a client that subscribes again gets
// the events it missed. The memory holds a save at once; the file follows from a writer
// thread of its own, and no client gets an event before the file holds it, unless the file
// cannot be written (ringwriter.h).
#include <QList>
#include <QString>
#include <cstdint>
#include <string>

#include "ringslot.h"
#include "ringwriter.h"

class EventRing {
 public:
  static constexpr int kSlots = RingLayout::kSlots;
  static constexpr int kHeader = RingLayout::kHeader;
  static constexpr qint64 kFileSize = RingLayout::kFileSize;
  static constexpr int kMaxInMemory = 1000;

  // Written events reach the disk within this time (a power loss loses at most those).
  static constexpr int kSyncPeriodMs = 200;

  explicit EventRing(const QString& path = QString()) { SetPath(path); }
  ~EventRing();  // the file gets every save first
  EventRing(const EventRing&) = delete;
  EventRing& operator=(const EventRing&) = delete;
  void SetPath(const QString& path);

  // Reads the saved events back, oldest first (a missing file: none; a head or tail
  // outside 0-999 or a short header: an empty ring; a slot whose number does not fit the
  // others' is skipped as damaged; a file that cannot be read is kept aside), and makes
  // the file when missing.
  void Read();
  // Saves one event, with the controller record it came from when known; false when the
  // text does not fit a slot (it is not saved then).
  bool Save(int64_t rtoId, uint32_t eventId, const std::string& text, const RecordOrigin& origin = RecordOrigin());
  // The number of the latest save in the order of saves (0 before the first): the file
  // holds it once WrittenMark() has reached it.
  uint64_t LastSave() const { return mLastSave; }
  RingWrittenMark* WrittenMark() { return mWriter.WrittenMark(); }
  // Returns once every event saved so far is in the file (or the writer gave up on it).
  void WaitWritten() { mWriter.WaitWritten(); }
  // The events saved so far go to the file now, and those that wait for the file look again.
  void WriteNow() {
    mWriter.WriteNow();
    mWriter.WrittenMark()->Touch();
  }
  const QList<RTO_EVENT_STATE_BUFFER*>& Records() const { return saveProtocolRecords; }
  uint32_t HighestEventId() const;
  int DiskFlushes() const { return mWriter.Flushes(); }
  // The number of the oldest saved event (0 when none).
  uint32_t OldestEventId() const { return saveProtocolRecords.isEmpty() ? 0 : saveProtocolRecords.first()->eventId; }

 private:
  void ReadSlots();
  void KeepUnreadable();
  void DropImplausible();

  QString mPath;
  QList<RTO_EVENT_STATE_BUFFER*> saveProtocolRecords;  // oldest first
  uint64_t mLastSave = 0;
  RingWriter mWriter{kSyncPeriodMs};
};
