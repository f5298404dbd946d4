// The first event of an installation is replayed like any other: a workstation that has no
// event yet subscribes with the mark "1", and a replay sends the numbers above its mark.
#include "controllerserver.h"
#include "ctlsim.h"
#include "demodoor.h"

using namespace servertest;
using JsonFrame::GetString;

namespace {

// Subscribes to `ids` as the client library does before it has seen an event; the first
// event replayed, or null.
Json::Value ReplayedToANewcomer(TestClient& c, const Json::Value& ids) {
  Json::Value sub(Json::objectValue);
  sub["RtoList"] = ids;
  sub["LastEventMessageId"] = "1";
  c.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
  return c.ReadUntil("ID_RTO_EVENT", 5000);
}

class FirstEvent : public ControllerServer {};

}  // namespace

// A new installation: no IDs.dat, one controller read, one alarm while no workstation is
// connected.
TEST_F(FirstEvent, TheFirstAlarmOfANewInstallationIsReplayed) {
  Json::Value scenario = Obj({{"serial", 101}, {"clock", "host"}});
  scenario["zones"].append(Obj({{"number", "1"}}));
  scenario["detectors"].append(Obj({{"id", 1}, {"zone", "1"}, {"type", 1}, {"number", "1.1"}, {"state", 257}}));
  ctlsim::Simulator sim(scenario);
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  sim.AppendEvent(Obj({{"object_type", 2}, {"tco", 1}, {"event", 260}}));
  // Acknowledged: the ring holds it.
  ASSERT_TRUE(WaitUntil([&] { return sim.EventCursor() == 1; }, 10000));

  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  const Json::Value event = ReplayedToANewcomer(op, op.Request("ID_GET_ALL_ID_RTO_LIST")["ID"]);
  ASSERT_FALSE(event.isNull()) << "the first event was not replayed";
  EXPECT_EQ(GetString(event["Event"], "ID"), "260");
  EXPECT_GT(std::stol(GetString(event, "EventCurrentId")), 1);
}

// The demo site as shipped, whose IDs.dat has handed out no event yet.
TEST(FirstDemoEvent, TheFirstKeyPressedIsReplayed) {
  ServerProcess server;
  WriteDemoDoor(server);
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient c;
  ASSERT_TRUE(c.Connect());
  c.SendSignature("ID_DEMO_EVENT_SET", Obj({{"KBDCode", "1"}}));
  ASSERT_FALSE(c.Request("ID_PING").isNull());  // handled after the key
  Json::Value door(Json::objectValue);
  door["0"] = "7";
  const Json::Value event = ReplayedToANewcomer(c, door);
  ASSERT_FALSE(event.isNull()) << "the first event was not replayed";
  EXPECT_GT(std::stol(GetString(event, "EventCurrentId")), 1);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
