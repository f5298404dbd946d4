#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <deque>

#include "eventring.h"
#include "ringfile.h"

namespace {

std::string EventText(uint32_t n) { return "{\n   \"EventCurrentId\" : \"" + std::to_string(n) + "\"\n}\n"; }

RTO_EVENT_STATE_BUFFER Slot(uint32_t n) {
  RTO_EVENT_STATE_BUFFER s;
  s.rtoId = n % 5;
  s.eventId = n;
  const std::string text = EventText(n);
  std::memcpy(s.buf, text.data(), text.size());
  return s;
}

// Events `from` .. `to` as one batch.
std::deque<RTO_EVENT_STATE_BUFFER> Batch(uint32_t from, uint32_t to) {
  std::deque<RTO_EVENT_STATE_BUFFER> batch;
  for (uint32_t n = from; n <= to; ++n) batch.push_back(Slot(n));
  return batch;
}

}  // namespace

// A batch after any state of the file: the file then holds the latest events of every save
// made, whichever slot the batch starts at, however far it wraps and whatever it overwrites.
TEST(RingFile, ABatchLeavesTheLatestEventsOfAllSaves) {
  const struct {
    uint32_t before;      // events written one batch of at most 700 at a time beforehand
    uint32_t superseded;  // saves dropped ahead of the batch
    uint32_t batch;
  } cases[] = {{0, 0, 1},     {0, 0, 999},    {0, 0, 1000},   {998, 0, 2},       {999, 0, 500},
               {500, 0, 600}, {1700, 0, 999}, {300, 0, 1000}, {300, 2345, 1000}, {999, 1, 1000}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.before) + "+" + std::to_string(c.superseded) + "+" + std::to_string(c.batch);
    QTemporaryDir dir;
    const QString path = dir.path() + "/SaveProtQue.dat";
    {
      RingFile file;
      file.SetPath(path);
      for (uint32_t done = 0; done < c.before; done += 700)
        ASSERT_TRUE(file.Append(Batch(done + 1, std::min(done + 700, c.before)), 0)) << name;
      const uint32_t first = c.before + c.superseded + 1;
      ASSERT_TRUE(file.Append(Batch(first, first + c.batch - 1), c.superseded)) << name;
    }
    const uint32_t last = c.before + c.superseded + c.batch;
    const int expected = static_cast<int>(std::min<uint32_t>(last, 999));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), EventRing::kFileSize) << name;
    int32_t h[2];
    std::memcpy(h, bytes.constData(), sizeof h);
    EXPECT_EQ((h[0] - h[1] + 1000) % 1000, expected) << name;
    EventRing ring(path);
    ring.Read();
    ASSERT_EQ(ring.Records().size(), expected) << name;
    for (int i = 0; i < expected; ++i) {
      const uint32_t n = last - static_cast<uint32_t>(expected - 1 - i);
      ASSERT_EQ(ring.Records()[i]->eventId, n) << name << " at " << i;
      ASSERT_EQ(ring.Records()[i]->rtoId, n % 5) << name << " at " << i;
      ASSERT_EQ(ring.Records()[i]->Text(), EventText(n)) << name << " at " << i;
    }
  }
}

// A ring file cut short (an older server on a full disk made only its first blocks) keeps
// its events and is given its whole size before anything more is written to it.
TEST(RingFile, AFileCutShortKeepsItsEventsAndGetsItsWholeSize) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/SaveProtQue.dat";
  {
    RingFile file;
    file.SetPath(path);
    ASSERT_TRUE(file.Append(Batch(1, 3), 0));
  }
  ASSERT_TRUE(QFile::resize(path, 131072));
  {
    RingFile file;
    file.SetPath(path);
    ASSERT_TRUE(file.Append(Batch(4, 4), 0));
  }
  EXPECT_EQ(QFileInfo(path).size(), EventRing::kFileSize);
  EventRing ring(path);
  ring.Read();
  ASSERT_EQ(ring.Records().size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ring.Records()[i]->eventId, static_cast<uint32_t>(i + 1));
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"SaveProtQue.dat"});
}

// After a run of failed writes the file is made to hold what the ring in memory holds, and
// nothing of what it held before, from any state of the file.
TEST(RingFile, ARewriteLeavesExactlyTheRingInMemory) {
  const uint32_t befores[] = {0, 3, 998, 999, 1700};
  const uint32_t images[] = {0, 5, 999};
  for (const uint32_t before : befores) {
    for (const uint32_t image : images) {
      const std::string name = std::to_string(before) + " then " + std::to_string(image);
      QTemporaryDir dir;
      const QString path = dir.path() + "/SaveProtQue.dat";
      const uint32_t first = 5000;
      {
        RingFile file;
        file.SetPath(path);
        for (uint32_t done = 0; done < before; done += 700)
          ASSERT_TRUE(file.Append(Batch(done + 1, std::min(done + 700, before)), 0)) << name;
        ASSERT_TRUE(file.Rewrite(image ? Batch(first, first + image - 1) : std::deque<RTO_EVENT_STATE_BUFFER>())) << name;
      }
      EventRing ring(path);
      ring.Read();
      ASSERT_EQ(ring.Records().size(), static_cast<int>(image)) << name;
      for (uint32_t i = 0; i < image; ++i) ASSERT_EQ(ring.Records()[static_cast<int>(i)]->eventId, first + i) << name;
    }
  }
}
