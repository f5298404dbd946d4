// A kill after a batch of a controller's records was saved and delivered, but before its
// acknowledgement reached the controller: the controller sends the batch again after the
// restart, and the server, which finds those records in the ring, does not take them again.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "jsonframe.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr int kEvents = 40;

struct Seen {
  std::map<long, int> times;  // per controller number, how often it came
  uint32_t highest = 0;       // the highest event number
};

// Subscribes with `mark` and takes the events until controller number `last` arrived.
void ReadThrough(TestClient& op, const streamsite::Site& site, uint32_t mark, long last, Seen& seen) {
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Json::Value subscription = site.subscription;
  subscription["LastEventMessageId"] = std::to_string(mark);
  ASSERT_TRUE(op.Send(subscription));
  while (!seen.times.count(last)) {
    const Json::Value v = op.ReadUntil("ID_RTO_EVENT", 10000);
    ASSERT_FALSE(v.isNull()) << "event " << last << " did not come";
    ++seen.times[streamsite::NumberOf(GetString(v, "EventParametrs"))];
    seen.highest = std::max(seen.highest, static_cast<uint32_t>(std::stoul("0" + GetString(v, "EventCurrentId"))));
  }
}

}  // namespace

TEST(Retaken, ABatchTheRingHoldsIsNotTakenAgainWhenTheControllerSendsItAfterAKill) {
  ServerProcess server;
  streamsite::Site site;
  ASSERT_TRUE(streamsite::Load(server, 1, site));
  ctlsim::Simulator& sim = *site.sims[0];
  sim.LoseAcknowledgements(true);
  Seen before;
  {
    TestClient op;
    for (int e = 1; e <= kEvents; ++e) streamsite::AppendEvent(site, 0, e);
    ReadThrough(op, site, 0, kEvents, before);
  }
  server.Kill9();
  ASSERT_EQ(sim.EventCursor(), 0u) << "the controller still holds every record";
  sim.LoseAcknowledgements(false);

  ASSERT_TRUE(server.Start());
  streamsite::AppendEvent(site, 0, kEvents + 1);
  Seen after;
  TestClient again;
  ReadThrough(again, site, before.highest, kEvents + 1, after);
  EXPECT_EQ(after.times.size(), 1u) << "records taken before the kill came again: " << after.times.size() - 1;
  EXPECT_GT(after.highest, before.highest);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
