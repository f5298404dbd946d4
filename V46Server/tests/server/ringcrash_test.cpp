// The server killed in the middle of a burst of events: SaveProtQue.dat is left with or
// without each event, its header naming only written slots, the restarted server replays
// exactly what the file holds, and no client ever had an event the file lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "demodoor.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr int kBurst = 1500;  // more than the ring holds
constexpr int kSlotSize = 1040;
constexpr int kFileSize = 8 + 1000 * kSlotSize;

// The event numbers of the ring file from the tail to the head, each slot checked against
// the message it holds; empty with a failure when the file is not a consistent ring.
std::vector<uint32_t> RingFileEvents(const QByteArray& file) {
  EXPECT_EQ(file.size(), kFileSize);
  if (file.size() != kFileSize) return {};
  int32_t head = 0, tail = 0;
  std::memcpy(&head, file.constData(), 4);
  std::memcpy(&tail, file.constData() + 4, 4);
  EXPECT_TRUE(head >= 0 && head < 1000 && tail >= 0 && tail < 1000) << head << " " << tail;
  if (head < 0 || head >= 1000 || tail < 0 || tail >= 1000) return {};
  std::vector<uint32_t> events;
  for (int32_t k = tail; k != head; k = (k + 1) % 1000) {
    const char* slot = file.constData() + 8 + k * kSlotSize;
    int64_t rto = 0;
    uint32_t number = 0;
    std::memcpy(&rto, slot, 8);
    std::memcpy(&number, slot + 8, 4);
    Json::Value message;
    const char* text = slot + 12;
    const char* textEnd = std::find(text, slot + kSlotSize, '\0');
    EXPECT_TRUE(JsonFrame::Parse(text, textEnd, message)) << "slot " << k;
    EXPECT_EQ(GetString(message, "EventCurrentId"), std::to_string(number)) << "slot " << k;
    EXPECT_EQ(rto, 7) << "slot " << k;
    if (!events.empty()) {
      EXPECT_GT(number, events.back()) << "slot " << k;  // a restart may skip numbers
    }
    events.push_back(number);
  }
  return events;
}

void Subscribe(TestClient& c, const char* mark) {
  Json::Value req(Json::objectValue);
  req["RtoList"]["0"] = "7";
  req["LastEventMessageId"] = mark;
  c.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
}

uint32_t EventNumber(const Json::Value& v) {
  return static_cast<uint32_t>(std::stoul(GetString(v, "EventCurrentId", "0")));
}

// The numbers of the events that arrive before the answer to a ping.
std::vector<uint32_t> EventsBeforePing(TestClient& c) {
  c.SendSignature("ID_PING");
  std::vector<uint32_t> got;
  for (Json::Value v = c.Read(10000); !v.isNull() && GetString(v, "Signature") != "ID_PING"; v = c.Read(10000))
    if (GetString(v, "Signature") == "ID_RTO_EVENT") got.push_back(EventNumber(v));
  return got;
}

}  // namespace

TEST(RingCrash, KilledDuringABurstTheRingFileStaysConsistentAndIsReplayed) {
  ServerProcess server;
  servertest::WriteDemoDoor(server);
  ASSERT_TRUE(server.Start({"demo"}));
  Json::Value press(Json::objectValue);
  press["Signature"] = "ID_DEMO_EVENT_SET";
  press["KBDCode"] = "1";
  QByteArray burst;
  for (int i = 0; i < kBurst; ++i) burst += QByteArray::fromStdString(JsonFrame::Frame(press));
  // Each round kills at its own moment of the burst.
  for (int round = 0; round < 4; ++round) {
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    Subscribe(op, "0");
    ASSERT_TRUE(op.SendRaw(burst));
    for (int got = 0, frames = 0; got < 200 + 300 * round; ++frames) {
      const Json::Value v = op.Read(10000);
      ASSERT_FALSE(v.isNull()) << "round " << round << " event " << got;
      got += GetString(v, "Signature") == "ID_RTO_EVENT";
      if (frames % 64 == 0) server.TakeOutput();  // the demo mode writes a line per event
    }
    server.Kill9();
    const std::vector<uint32_t> saved = RingFileEvents(server.ReadFile("Config/Demo/SaveProtQue.dat"));
    ASSERT_FALSE(saved.empty()) << "round " << round;
    EXPECT_LE(saved.size(), 999u);
    ASSERT_TRUE(server.Start({"demo"})) << "round " << round;

    TestClient again;
    ASSERT_TRUE(again.Connect());
    ASSERT_TRUE(again.Login("op", "pw"));
    Subscribe(again, "1");
    std::vector<uint32_t> expected;
    for (uint32_t n : saved)
      if (n > 1) expected.push_back(n);
    EXPECT_EQ(EventsBeforePing(again), expected) << "round " << round;
  }
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A kill at a random moment of a burst: every event the subscriber had whole is in the ring
// file, unless the ring kept only newer ones.
TEST(RingCrash, NoEventAClientReceivedIsMissingFromTheRingAfterAKill) {
  constexpr int kKills = 40;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 200000);
  ServerProcess server;
  servertest::WriteDemoDoor(server);
  Json::Value press(Json::objectValue);
  press["Signature"] = "ID_DEMO_EVENT_SET";
  press["KBDCode"] = "1";
  QByteArray burst;
  for (int i = 0; i < 1200; ++i) burst += QByteArray::fromStdString(JsonFrame::Frame(press));
  for (int kill = 0; kill < kKills; ++kill) {
    ASSERT_TRUE(server.Start({"demo"})) << "kill " << kill;
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    Subscribe(op, "0");
    ASSERT_TRUE(op.SendRaw(burst));
    const pid_t pid = static_cast<pid_t>(server.Pid());
    std::thread killer([pid, delay = delayUs(random)] {
      ::usleep(static_cast<useconds_t>(delay));  // the kill at a moment of the burst chosen by the seed
      ::kill(pid, SIGKILL);
    });
    std::vector<uint32_t> received;
    for (Json::Value v = op.Read(10000); !v.isNull(); v = op.Read(10000)) {
      if (GetString(v, "Signature") == "ID_RTO_EVENT") received.push_back(EventNumber(v));
      if (received.size() % 64 == 0) server.TakeOutput();  // the demo mode writes a line per event
    }
    killer.join();
    server.Kill9();
    const std::vector<uint32_t> saved = RingFileEvents(server.ReadFile("Config/Demo/SaveProtQue.dat"));
    const std::set<uint32_t> inRing(saved.begin(), saved.end());
    for (uint32_t n : received) {
      // Older than every event kept: evicted for newer ones, either from a full ring or, at
      // a kill while the batch taking its slot was being written, by the tail the header
      // moved past it first (the ring then holds fewer than 999 until the batch is in).
      const bool pushedOut = !saved.empty() && saved.front() > n;
      ASSERT_TRUE(inRing.count(n) || pushedOut)
          << "kill " << kill << ": event " << n << " was received, the ring holds " << saved.size() << " up to "
          << (saved.empty() ? 0 : saved.back()) << "; " << received.size() << " received";
    }
  }
}

// A kill while a controller streams its log: an event that the controller was told the
// server has, and dropped, is not lost with the server's memory. Each event reaches the
// subscriber before the kill or after it, from the ring or sent again by the controller,
// which keeps what was not acknowledged.
TEST(RingCrash, NoEventTheControllerLetGoIsLostInAKill) {
  constexpr int kKills = 8;
  constexpr int kEventsPerRound = 500;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfter(1, kEventsPerRound - 50);
  ServerProcess server;
  streamsite::Site site;
  ASSERT_TRUE(streamsite::Load(server, 1, site));
  std::map<long, int> received;  // the controller's number of each event received
  uint32_t mark = 1;             // the subscriber's last event number; 1 as a workstation's first
  int appended = 0;
  const auto take = [&](const Json::Value& v) {
    if (GetString(v, "Signature") != "ID_RTO_EVENT") return false;
    ++received[streamsite::NumberOf(GetString(v, "EventParametrs"))];
    mark = std::max(mark, EventNumber(v));
    return true;
  };
  // Subscribed from the last event it has, it takes what the ring replays and the controller
  // sends again, until 1 s passes without an event (the ring holds all it lacks); then the
  // controller's new events, until `enough` of them came (the burst is under way).
  const auto subscribeAndRead = [&](int newEvents, int enough) {
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    Json::Value subscription = site.subscription;
    subscription["LastEventMessageId"] = std::to_string(mark);
    op.Send(subscription);
    for (Json::Value v = op.Read(1000); !v.isNull(); v = op.Read(1000)) take(v);
    for (int e = 0; e < newEvents; ++e) streamsite::AppendEvent(site, 0, ++appended);
    for (int got = 0; got < enough;) {
      const Json::Value v = op.Read(5000);
      if (v.isNull()) break;
      got += take(v);
    }
  };
  int lettingGoAhead = 0;  // kills at which the controller had let go of more than arrived
  for (int kill = 0; kill < kKills; ++kill) {
    subscribeAndRead(kEventsPerRound, killAfter(random));
    server.Kill9();
    lettingGoAhead += site.sims[0]->EventCursor() > received.size();
    ASSERT_TRUE(server.Start()) << "kill " << kill;
  }
  subscribeAndRead(0, 0);
  std::vector<int> missing;
  for (int n = 1; n <= appended; ++n)
    if (!received.count(n)) missing.push_back(n);
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << appended << " events never arrived, the first "
                               << missing.front() << "; the controller let go of " << site.sims[0]->EventCursor();
  EXPECT_GT(lettingGoAhead, 0) << "no kill came while events were on their way";
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
