// The event ring and the controllers on a full disk: SaveProtQue.dat is made at the start,
// so the events of a disk that fills later still go to it. After a kill -9 every event is in
// the ring or still in the controller, and no number comes again. (A disk without room for
// the file at all: ringunwritable_test.cpp.)
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "controllerserver.h"
#include "jsonframe.h"
#include "smalldisk.h"
#include "streamsite.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr qint64 kFilesBytes = 256 * 1024;  // the files, the protocol and the log
constexpr qint64 kRingBytes = 8 + 1000 * 1040;
constexpr int kEvents = 40;

// The controller's running numbers of the events in the ring file, tail to head.
std::set<long> RingEvents(const QByteArray& file) {
  std::set<long> numbers;
  if (file.size() != kRingBytes) return numbers;
  int32_t head = 0, tail = 0;
  std::memcpy(&head, file.constData(), 4);
  std::memcpy(&tail, file.constData() + 4, 4);
  if (head < 0 || head >= 1000 || tail < 0 || tail >= 1000) return numbers;
  for (int32_t k = tail; k != head; k = (k + 1) % 1000) {
    const char* text = file.constData() + 8 + k * 1040 + 12;
    Json::Value message;
    if (JsonFrame::Parse(text, std::find(text, text + 1024, '\0'), message))
      numbers.insert(streamsite::NumberOf(GetString(message, "EventParametrs")));
  }
  return numbers;
}

struct Received {
  std::set<long> controllerNumbers;
  uint32_t highest = 0;  // the highest event number
};

// Takes the events that arrive until `done` holds or 10 s pass without one.
void ReadEvents(TestClient& op, Received& got, const std::function<bool()>& done) {
  while (!done()) {
    const Json::Value v = op.ReadUntil("ID_RTO_EVENT", 10000);
    if (v.isNull()) return;
    got.controllerNumbers.insert(streamsite::NumberOf(GetString(v, "EventParametrs")));
    got.highest = std::max(got.highest, static_cast<uint32_t>(std::stoul("0" + GetString(v, "EventCurrentId"))));
  }
}

// Every record the controller let go is in the ring file.
void ExpectLetGoInRing(const ServerProcess& server, const ctlsim::Simulator& sim) {
  const std::set<long> inRing = RingEvents(server.ReadFile("Config/SaveProtQue.dat"));
  for (long n = 1; n <= static_cast<long>(sim.EventCursor()); ++n)
    EXPECT_TRUE(inRing.count(n)) << "event " << n << " is neither in the ring nor in the controller; the ring holds "
                                 << inRing.size() << ", the controller let go of " << sim.EventCursor();
}

}  // namespace

// A new installation whose disk fills before the first alarms, IDs.dat gone as well.
TEST(RingOnFullDisk, EventsOfADiskThatFilledAfterTheStartSurviveAKill) {
  ServerProcess server;
  SmallDisk disk;
  if (!disk.Mount(server.ConfigDir(), kFilesBytes + kRingBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  streamsite::Site site;
  ASSERT_TRUE(streamsite::Load(server, 1, site));
  EXPECT_EQ(server.ReadFile("Config/SaveProtQue.dat").size(), kRingBytes) << "the ring is made at the start";
  QFile::remove(server.ConfigDir() + "/IDs.dat");
  ASSERT_TRUE(disk.Fill());

  Received got;
  {
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    ASSERT_TRUE(op.Send(site.subscription));
    for (int e = 1; e <= kEvents; ++e) streamsite::AppendEvent(site, 0, e);
    ReadEvents(op, got, [&] { return got.controllerNumbers.size() == kEvents; });
    ASSERT_EQ(got.controllerNumbers.size(), static_cast<size_t>(kEvents));
  }
  server.Kill9();
  ExpectLetGoInRing(server, *site.sims[0]);

  // Room again: what the controller kept comes again, and no number is handed out twice.
  disk.Free();
  ASSERT_TRUE(server.Start());
  TestClient again;
  ASSERT_TRUE(again.Connect());
  ASSERT_TRUE(again.Login("op", "pw"));
  Json::Value subscription = site.subscription;
  subscription["LastEventMessageId"] = std::to_string(got.highest);
  ASSERT_TRUE(again.Send(subscription));
  streamsite::AppendEvent(site, 0, kEvents + 1);
  const uint32_t before = got.highest;
  Received after;
  ReadEvents(again, after, [&] { return after.controllerNumbers.count(kEvents + 1) > 0; });
  ASSERT_EQ(after.controllerNumbers.count(kEvents + 1), 1u);
  EXPECT_GT(after.highest, before) << "numbers came again after the restart";
  got.controllerNumbers.insert(after.controllerNumbers.begin(), after.controllerNumbers.end());
  EXPECT_EQ(got.controllerNumbers.size(), static_cast<size_t>(kEvents + 1));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
