// Alarms that a controller holds before its configuration was first read name no object
// yet: they stay in the controller until its objects exist, and then reach the
// workstations. A controller whose objects the registry holds is not held back.
#include <QDir>

#include "controllerserver.h"
#include "ctlsim.h"

using namespace servertest;
using JsonFrame::GetString;
using streamsite::IdleRequests;

namespace {

constexpr uint8_t kReadEvents = 0x8D;  // reads, and acknowledges, the controller's events
constexpr int kAlarms = 5;

// One zone of two detectors, with `alarms` intrusion alarms in its log.
std::unique_ptr<ctlsim::Simulator> Controller(int serial, int alarms) {
  Json::Value s = Obj({{"serial", serial}, {"clock", "host"}, {"events_per_reply", 8}});
  s["zones"].append(Obj({{"number", "1"}}));
  for (int d = 1; d <= 2; ++d)
    s["detectors"].append(Obj({{"id", d}, {"zone", "1"}, {"type", 1}, {"number", "1." + std::to_string(d)}, {"state", 257}}));
  auto sim = std::make_unique<ctlsim::Simulator>(s);
  for (int e = 0; e < alarms; ++e) sim->AppendEvent(Obj({{"object_type", 2}, {"tco", 1 + e % 2}, {"event", 260}}));
  return sim;
}

QByteArray ConfigWith(const Json::Value& entry) {
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"]["0"] = entry;
  return QByteArray::fromStdString(JsonFrame::StyledText(cfg));
}

// The operator, subscribed to objects 1 to 10: the ids a new registry gives the objects of
// the two controllers, before they exist.
void SubscribeAhead(TestClient& op) {
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Json::Value sub(Json::objectValue);
  for (int id = 1; id <= 10; ++id) sub["RtoList"][std::to_string(id - 1)] = std::to_string(id);
  sub["LastEventMessageId"] = "0";
  op.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
}

int AlarmsOf(TestClient& op, int count) {
  int got = 0;
  while (got < count && !op.ReadUntil("ID_RTO_EVENT", 8000).isNull()) ++got;
  return got;
}

}  // namespace

TEST(FirstReading, AlarmsBeforeAControllersFirstReadingComeThroughOnceItsObjectsExist) {
  // 101 is configured when the server starts, 102 is added while it runs; neither has been read.
  auto atStart = Controller(101, kAlarms), added = Controller(102, kAlarms);
  ASSERT_TRUE(atStart->StartUdp(0));
  ASSERT_TRUE(added->StartUdp(0));
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {{"op", "pw", 5}}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigWith(Entry(101, atStart->UdpPort())));
  ASSERT_TRUE(server.Start());
  TestClient root, op;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot(kAdmin));
  root.SendSignature("BCP_CONFIG", [&] {
    Json::Value add = Entry(102, added->UdpPort());
    add["command"] = "add";
    return add;
  }());
  ASSERT_FALSE(root.ReadUntil("ID_GET_BCP_LIST", 5000).isNull());
  SubscribeAhead(op);

  // Both links are watched; the alarms stay where they are.
  for (ctlsim::Simulator* sim : {atStart.get(), added.get()}) {
    const size_t idle = IdleRequests(*sim);
    ASSERT_TRUE(WaitUntil([&] { return IdleRequests(*sim) >= idle + 4; }, 10000));
    EXPECT_EQ(sim->RequestCount(kReadEvents), 0u);
    EXPECT_EQ(sim->EventCursor(), 0u);
  }

  for (int serial : {101, 102}) {
    SCOPED_TRACE(serial);
    root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", std::to_string(serial)}}));
    ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000).isNull());
    EXPECT_EQ(AlarmsOf(op, kAlarms), kAlarms);
  }
  EXPECT_EQ(atStart->EventCursor(), static_cast<size_t>(kAlarms));
  EXPECT_TRUE(WaitUntil([&] { return added->EventCursor() == static_cast<size_t>(kAlarms); }, 10000));

  // A restart finds the objects in the registry: nothing is held, nothing read again.
  op.Close();
  root.Close();
  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(server.Start());
  SubscribeAhead(op);
  atStart->AppendEvent(Obj({{"object_type", 2}, {"tco", 1}, {"event", 260}}));
  EXPECT_EQ(AlarmsOf(op, 1), 1);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
