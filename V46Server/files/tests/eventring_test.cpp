#include <gtest/gtest.h>

#include <atomic>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "eventring.h"
#include "eventwait.h"

namespace {

int32_t HeaderAt(const QByteArray& file, int offset) {
  int32_t v = 0;
  std::memcpy(&v, file.constData() + offset, 4);
  return v;
}

std::string EventText(uint32_t n) { return "{\n   \"EventCurrentId\" : \"" + std::to_string(n) + "\"\n}\n"; }

}  // namespace

TEST(EventRing, KeepsTheLatest999AcrossARestartOldestFirst) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/SaveProtQue.dat";
  {
    EventRing ring(path);
    ring.Read();
    for (uint32_t n = 1; n <= 1500; ++n) ASSERT_TRUE(ring.Save(n % 7, n, EventText(n)));
    EXPECT_LE(ring.Records().size(), 1001);
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_EQ(bytes.size(), EventRing::kFileSize);
  const int32_t head = HeaderAt(bytes, 0), tail = HeaderAt(bytes, 4);
  EXPECT_EQ(head, 1500 % 1000);
  EXPECT_EQ(tail, (head + 1) % 1000);
  // The slot layout: rtoId at 0, eventId at 8, the text at 12 of each 1040-byte slot.
  const int last = 8 + 1040 * ((head + 999) % 1000);
  int64_t rto = 0;
  uint32_t ev = 0;
  std::memcpy(&rto, bytes.constData() + last, 8);
  std::memcpy(&ev, bytes.constData() + last + 8, 4);
  EXPECT_EQ(ev, 1500u);
  EXPECT_EQ(rto, 1500 % 7);
  EXPECT_EQ(bytes.mid(last + 12, 6), QByteArray("{\n   \""));

  EventRing again(path);
  again.Read();
  ASSERT_EQ(again.Records().size(), 999);
  for (int i = 0; i < 999; ++i) EXPECT_EQ(again.Records()[i]->eventId, 502u + i);
  EXPECT_EQ(again.Records().back()->Text(), EventText(1500));
  EXPECT_EQ(again.HighestEventId(), 1500u);
}

// Bursts saved faster than the file is written: the memory holds every save at once, and
// the file, once written, the latest 999 of them in the same order.
TEST(EventRing, TheFileFollowsTheMemoryThroughBursts) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/SaveProtQue.dat";
  EventRing ring(path);
  ring.Read();
  uint32_t n = 0;
  for (const int burst : {1, 7, 998, 3, 1000, 1, 2500, 999, 1001}) {
    for (int i = 0; i < burst; ++i) {
      ++n;
      ASSERT_TRUE(ring.Save(n % 11, n, EventText(n)));
      ASSERT_EQ(ring.HighestEventId(), n);
      ASSERT_EQ(ring.Records().back()->eventId, n);
    }
    ring.WaitWritten();
    EventRing file(path);
    file.Read();
    const int inMemory = ring.Records().size();
    ASSERT_EQ(file.Records().size(), std::min(inMemory, 999)) << "after " << n;
    for (int i = 0; i < file.Records().size(); ++i) {
      const RTO_EVENT_STATE_BUFFER& saved = *ring.Records()[inMemory - file.Records().size() + i];
      ASSERT_EQ(std::memcmp(file.Records()[i], &saved, sizeof saved), 0) << "after " << n << " at " << i;
    }
  }
}

TEST(EventRing, SlotTextBounds) {
  QTemporaryDir dir;
  EventRing ring(dir.path() + "/SaveProtQue.dat");
  EXPECT_TRUE(ring.Save(1, 1, std::string(1024, 'x')));   // fills the field, no NUL inside
  EXPECT_FALSE(ring.Save(1, 2, std::string(1025, 'x')));  // not saved
  ring.WaitWritten();
  EventRing again(dir.path() + "/SaveProtQue.dat");
  again.Read();
  ASSERT_EQ(again.Records().size(), 1);
  EXPECT_EQ(again.Records()[0]->Text(), std::string(1024, 'x'));
}

TEST(EventRing, DamagedFiles) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/SaveProtQue.dat";
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"empty", QByteArray()},
      {"short header", QByteArray("\x01\x00", 2)},
      {"head out of range", QByteArray("\xE8\x03\x00\x00\x00\x00\x00\x00", 8) + QByteArray(1040, 'a')},
      {"negative tail", QByteArray("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8)},
      {"slots cut short", QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00", 8) + QByteArray(1040 * 2, '\0')},
  };
  for (const auto& c : cases) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    EventRing ring(path);
    ring.Read();
    EXPECT_LE(ring.Records().size(), 2) << c.name;
    // Saving still works: a damaged header is replaced by a new ring.
    EXPECT_TRUE(ring.Save(3, 9, EventText(9))) << c.name;
    ring.WaitWritten();
    EventRing again(path);
    again.Read();
    ASSERT_FALSE(again.Records().isEmpty()) << c.name;
    EXPECT_EQ(again.Records().back()->eventId, 9u) << c.name;
  }
}

TEST(EventRing, SavedEventsReachTheDiskWithinAFractionOfASecond) {
  QTemporaryDir dir;
  EventRing ring(dir.path() + "/SaveProtQue.dat");
  // The behaviour is a time: flushes come once per sync period, so three periods pass.
  EXPECT_FALSE(WaitUntil([&] { return ring.DiskFlushes() > 0; }, 3 * EventRing::kSyncPeriodMs))
      << "nothing written, nothing flushed";
  // A burst of events costs a flush or two, not one per event.
  for (uint32_t n = 1; n <= 50; ++n) ASSERT_TRUE(ring.Save(1, n, EventText(n)));
  QElapsedTimer t;
  t.start();
  WaitUntil([&] { return ring.DiskFlushes() > 0; });
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_FALSE(WaitUntil([&] { return ring.DiskFlushes() > 2; }, 3 * EventRing::kSyncPeriodMs));  // periods again
  EXPECT_GE(ring.DiskFlushes(), 1);
  EXPECT_LE(ring.DiskFlushes(), 2);
}

// The ring keeps its file open between saves: a file replaced or removed under it is
// opened anew, and its own header (not the one remembered) decides where the next slot goes.
TEST(EventRing, SavesFollowAReplacedFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/SaveProtQue.dat";
  EventRing ring(path);
  ring.Read();
  for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(ring.Save(1, n, EventText(n)));
  const struct {
    const char* name;
    bool keepCopy;
  } cases[] = {{"replaced by an older copy", true}, {"removed", false}};
  for (const auto& c : cases) {
    const QString copy = dir.path() + "/copy.dat";
    QFile::remove(copy);
    ring.WaitWritten();
    ASSERT_TRUE(QFile::copy(path, copy)) << c.name;
    ASSERT_TRUE(ring.Save(1, 100, EventText(100))) << c.name;  // the copy lacks it
    ring.WaitWritten();
    ASSERT_TRUE(QFile::remove(path)) << c.name;
    if (c.keepCopy) {
      ASSERT_TRUE(QFile::rename(copy, path)) << c.name;
    }
    ASSERT_TRUE(ring.Save(1, 200, EventText(200))) << c.name;
    ring.WaitWritten();
    EventRing again(path);
    again.Read();
    ASSERT_FALSE(again.Records().isEmpty()) << c.name;
    EXPECT_EQ(again.Records().back()->eventId, 200u) << c.name;
    EXPECT_EQ(again.Records().size(), c.keepCopy ? 4 : 1) << c.name;
  }
}

// Those who must not go ahead of the file learn when it holds a save: at once when it does,
// else by one wake-up from the writer.
TEST(EventRing, TheWrittenMarkFollowsTheFileAndWakesItsWaiterOnce) {
  QTemporaryDir dir;
  EventRing ring(dir.path() + "/SaveProtQue.dat");
  ring.Read();
  EXPECT_EQ(ring.LastSave(), 0u);
  std::atomic<int> wakes{0};
  for (uint32_t n = 1; n <= 50; ++n) {
    ASSERT_TRUE(ring.Save(1, n, EventText(n)));
    EXPECT_EQ(ring.LastSave(), n);
    if (!ring.WrittenMark()->WrittenOrWake(n, [&] { ++wakes; })) {
      const int before = wakes;
      ring.WaitWritten();
      EXPECT_EQ(wakes, before + 1) << n;
    }
    EXPECT_GE(ring.WrittenMark()->Written(), n);
    // The file holds it: a reader of the file finds it.
    EventRing reader(dir.path() + "/SaveProtQue.dat");
    reader.Read();
    ASSERT_FALSE(reader.Records().isEmpty());
    EXPECT_EQ(reader.Records().back()->eventId, n);
  }
  EXPECT_GT(wakes, 0);
}
