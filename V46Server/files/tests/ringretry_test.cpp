// A ring file that cannot be written holds no event back: after a short retry the saves
// count as written, the writer tries the file again at its pace, and once it can be written
// the file holds what the ring in memory holds. The run of failures is said once when it
// begins and once when it ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "eventring.h"
#include "eventwait.h"
#include "lastingproblems.h"

namespace {

std::string EventText(uint32_t n) { return "{\n   \"EventCurrentId\" : \"" + std::to_string(n) + "\"\n}\n"; }

std::mutex gToldLock;
std::vector<std::pair<std::string, ProblemNews>> gTold;

void Record(const QString& text, ProblemNews news, bool) {
  std::lock_guard<std::mutex> lock(gToldLock);
  gTold.emplace_back(text.toStdString(), news);
}

// The texts told as that news that hold `part`.
size_t ToldWith(const std::string& part, ProblemNews news) {
  std::lock_guard<std::mutex> lock(gToldLock);
  size_t n = 0;
  for (const auto& t : gTold) n += t.first.find(part) != std::string::npos && t.second == news;
  return n;
}

std::vector<uint32_t> NumbersIn(const QString& path) {
  EventRing reader(path);
  reader.Read();
  std::vector<uint32_t> numbers;
  for (const RTO_EVENT_STATE_BUFFER* s : reader.Records()) numbers.push_back(s->eventId);
  return numbers;
}

std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t n = from; n <= to; ++n) v.push_back(n);
  return v;
}

}  // namespace

// The ring's directory goes while the server runs, then comes back empty: the file made anew
// gets the events held before the failure as well as those saved during it.
TEST(RingRetry, AFileThatCannotBeWrittenHoldsNothingBackAndIsBroughtUpToTheMemory) {
  SetConsoleTeller(&Record);
  QTemporaryDir dir;
  const QString ringDir = dir.path() + "/Config";
  const QString path = ringDir + "/SaveProtQue.dat";
  ASSERT_TRUE(QDir().mkpath(ringDir));
  {
    EventRing before(path);
    before.Read();
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(before.Save(1, n, EventText(n)));
  }
  EventRing ring(path);
  ring.Read();
  ASSERT_EQ(ring.Records().size(), 3);
  ASSERT_TRUE(QDir(ringDir).removeRecursively());

  for (uint32_t n = 4; n <= 20; ++n) {
    ASSERT_TRUE(ring.Save(1, n, EventText(n)));
    ring.WriteNow();
  }
  ring.WaitWritten();
  EXPECT_EQ(ring.WrittenMark()->Written(), ring.LastSave()) << "the saves go on without the file";
  EXPECT_EQ(ToldWith("cannot be written", ProblemNews::Fault), 1u);
  EXPECT_EQ(LastingProblems().size(), 1);

  ASSERT_TRUE(QDir().mkpath(ringDir));
  EXPECT_TRUE(WaitUntil([&] { return NumbersIn(path) == Range(1, 20); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return ToldWith("can be written again", ProblemNews::Recovery) == 1; }, 10000));
  EXPECT_TRUE(LastingProblems().isEmpty());
  ASSERT_TRUE(ring.Save(1, 21, EventText(21)));
  ring.WaitWritten();
  EXPECT_EQ(NumbersIn(path), Range(1, 21));
  EXPECT_EQ(ToldWith("cannot be written", ProblemNews::Fault), 1u) << "once per run of failures";
  SetConsoleTeller(nullptr);
}
