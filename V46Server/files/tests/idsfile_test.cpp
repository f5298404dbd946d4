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
  void TearDown() override { ResetIdCountersForTest(); }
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

TEST_F(IdsTest, FreshFileHandsOutOneTwoThree) {
  EXPECT_EQ(GetNewIdEvent(), 1u);
  EXPECT_EQ(GetNewIdEvent(), 2u);
  EXPECT_EQ(GetNewRtoId(), 1u);
  EXPECT_EQ(GetNewRtoId(), 2u);
  FlushIdCounters();  // a clean stop writes the exact counters
  EXPECT_EQ(File(), Record(3, 1, 2));
  ResetIdCountersForTest();  // a restart reads the file again
  EXPECT_EQ(GetNewRtoId(), 3u);
  EXPECT_EQ(GetNewIdEvent(), 3u);
}

TEST_F(IdsTest, ACrashNeverRepeatsAnEventNumber) {
  uint32_t last = 0;
  for (int i = 0; i < 2500; ++i) last = GetNewIdEvent();
  ResetIdCountersForTest();  // killed: no clean stop
  const uint32_t next = GetNewIdEvent();
  EXPECT_GT(next, last);
  EXPECT_LE(next, last + 1001);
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
