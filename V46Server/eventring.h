#pragma once
// The ring of the latest events, in memory and in SaveProtQue.dat (head, tail and 1000
// slots of 1040 bytes; at most 999 events), so that a client that subscribes again gets
// the events it missed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <string>

#include "backgroundsync.h"

#pragma pack(push, 1)
struct RTO_EVENT_STATE_BUFFER {
  int64_t rtoId = 0;
  uint32_t eventId = 0;
  char buf[1024] = {};  // styled JSON text of the ID_RTO_EVENT message, NUL-padded
  char reserved[4] = {};
  // The text, read within the field's bound (a text of exactly 1024 bytes has no NUL).
  std::string Text() const;
};
#pragma pack(pop)
static_assert(sizeof(RTO_EVENT_STATE_BUFFER) == 1040, "ring slots are 1040 bytes");

class EventRing {
 public:
  static constexpr int kSlots = 1000;
  static constexpr int kHeader = 8;
  static constexpr qint64 kFileSize = kHeader + static_cast<qint64>(kSlots) * sizeof(RTO_EVENT_STATE_BUFFER);
  static constexpr int kMaxInMemory = 1000;

  // Written events reach the disk within this time (a power loss loses at most those).
  static constexpr int kSyncPeriodMs = 200;

  explicit EventRing(const QString& path = QString()) { SetPath(path); }
  ~EventRing();
  EventRing(const EventRing&) = delete;
  EventRing& operator=(const EventRing&) = delete;
  void SetPath(const QString& path);

  // Reads the saved events back, oldest first (a missing file: none; a head or tail
  // outside 0-999 or a short header: an empty ring).
  void Read();
  // Saves one event; false when the text does not fit a slot (it is not saved then).
  bool Save(int64_t rtoId, uint32_t eventId, const std::string& text);
  const QList<RTO_EVENT_STATE_BUFFER*>& Records() const { return saveProtocolRecords; }
  uint32_t HighestEventId() const;
  int DiskFlushes() const { return mSync.Flushes(); }
  // The number of the oldest saved event (0 when none).
  uint32_t OldestEventId() const { return saveProtocolRecords.isEmpty() ? 0 : saveProtocolRecords.first()->eventId; }

 private:
  bool WriteSlot(const RTO_EVENT_STATE_BUFFER& slot);
  bool CreateNew();
  bool EnsureOpen();
  bool OpenAndReadHeader();
  bool StillTheOpenFile() const;
  void CloseFile();

  QString mPath;
  QByteArray mNativePath;  // mPath as the system calls take it
  // The file stays open between saves, with its head and tail kept here: only this ring
  // writes it. It is opened again after a failed write or when the path names another file.
  int mFd = -1;
  uint64_t mDevice = 0;
  uint64_t mInode = 0;
  int32_t mHead = 0;
  int32_t mTail = 0;
  QList<RTO_EVENT_STATE_BUFFER*> saveProtocolRecords;  // oldest first
  BackgroundSync mSync{kSyncPeriodMs};
};
