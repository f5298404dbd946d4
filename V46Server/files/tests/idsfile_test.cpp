#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "global_def.h"
#include "idsfile.h"

namespace {

class IdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerPaths(dir.path(), false);
    QDir().mkpath(DEF_ROOT_DIR);
    ResetIdCountersForTest();
  }
  void TearDown() override { SetIdClockForTest(nullptr); }
  // The event number the file says was handed out.
  uint32_t Reserved() {
    uint32_t event = 0;
    const QByteArray f = File();
    if (f.size() == 12) std::memcpy(&event, f.constData() + 8, 4);
    return event;
  }
  QByteArray File() {
    QFile f(IdRtoProtFilePathName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QByteArray& b) {
    QFile f(IdRtoProtFilePathName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
  }
  QTemporaryDir dir;
};

QByteArray Record(uint32_t rto, uint32_t state, uint32_t event) {
  QByteArray b(12, '\0');
  std::memcpy(b.data(), &rto, 4);
  std::memcpy(b.data() + 4, &state, 4);
  std::memcpy(b.data() + 8, &event, 4);
  return b;
}

}  // namespace

// Object ids begin at 1, event numbers at 2: a client that has seen no event subscribes with
// the mark 1 and is replayed the numbers above it.
TEST_F(IdsTest, FreshFileHandsOutObjectsFromOneAndEventsFromTwo) {
  EXPECT_EQ(GetNewIdEvent(), 2u);
  EXPECT_EQ(GetNewIdEvent(), 3u);
  EXPECT_EQ(GetNewRtoId(), 1u);
  EXPECT_EQ(GetNewRtoId(), 2u);
  FlushIdCounters();  // a clean stop writes the exact counters
  EXPECT_EQ(File(), Record(3, 1, 3));
  ResetIdCountersForTest();  // a restart reads the file again
  EXPECT_EQ(GetNewRtoId(), 3u);
  EXPECT_EQ(GetNewIdEvent(), 4u);
}

// Whatever the file says was handed out last, no event is numbered 1 (nor 0).
TEST_F(IdsTest, NoEventIsNumberedOne) {
  const struct {
    uint32_t lastInFile;
    uint32_t next;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}, {0xFFFFFFFEu, 2}};
  for (const auto& c : cases) {
    Write(Record(1, 1, c.lastInFile));
    ResetIdCountersForTest();
    EXPECT_EQ(GetNewIdEvent(), c.next) << c.lastInFile;
  }
}

// Events at a given pace, then a kill: the file is ahead of every number handed out, by at
// most 1000 when they come slowly, and by about a second of them in a burst, whose blocks
// grow so that the file is not replaced for every 1000 events.
TEST_F(IdsTest, ACrashNeverRepeatsAnEventNumberAndSkipsFewOfThem) {
  const struct {
    const char* name;
    int events;
    double msPerEvent;
    int idleMsBeforeKill;  // after the last event, with one more event at its end
    uint32_t mostSkipped;
    int mostWrites;
  } cases[] = {
      {"slow", 2500, 1.0, 0, 1000, 3},                 // a block a second: 1000 numbers each
      {"burst", 200000, 0.005, 0, 64000, 10},          // 200,000 in a second: blocks up to 64,000
      {"after a burst", 200000, 0.005, 1500, 1000, 10},  // a long block is cut to 1000 ahead
  };
  for (const auto& c : cases) {
    double nowMs = 0;
    SetIdClockForTest([&] { return static_cast<qint64>(nowMs); });
    QFile::remove(IdRtoProtFilePathName);
    int writes = 0;
    uint32_t last = 0, reserved = 0;
    for (int i = 0; i < c.events; ++i, nowMs += c.msPerEvent) {
      last = GetNewIdEvent();
      if (last <= reserved) continue;
      ++writes;  // a new block
      reserved = Reserved();
      ASSERT_GE(reserved, last) << c.name << ": on the disk before it goes out";
    }
    if (c.idleMsBeforeKill) {
      nowMs += c.idleMsBeforeKill;
      last = GetNewIdEvent();
    }
    ResetIdCountersForTest();  // killed: no clean stop
    const uint32_t next = GetNewIdEvent();
    EXPECT_GT(next, last) << c.name;
    EXPECT_LE(next - last - 1, c.mostSkipped) << c.name;
    EXPECT_LE(writes, c.mostWrites) << c.name;
  }
}

TEST_F(IdsTest, LostOrShortFileDoesNotRepeatNumbers) {
  const struct {
    const char* name;
    QByteArray content;
    bool exists;
  } cases[] = {{"missing", QByteArray(), false}, {"short", Record(2, 1, 1).left(5), true},
               {"behind", Record(3, 1, 4), true}};
  for (const auto& c : cases) {
    QFile::remove(IdRtoProtFilePathName);
    if (c.exists) Write(c.content);
    ResetIdCountersForTest();
    LoadIdCounters();
    SeedIdCounters(40, 700);  // the registry and the ring already hold these
    EXPECT_EQ(GetNewRtoId(), 41u) << c.name;
    EXPECT_EQ(GetNewIdEvent(), 701u) << c.name;
    EXPECT_EQ(File().size(), 12) << c.name;
  }
}
