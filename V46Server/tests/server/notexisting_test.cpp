// A command for an object that the registry keeps as no longer in its controller's
// configuration is refused and never reaches the controller: under the same number the
// controller may now hold another device.
#include "controllerserver.h"
#include "ctlsim.h"

using namespace servertest;
using JsonFrame::GetString;

namespace {

constexpr uint8_t kDetectorAction = 0x8E;
constexpr uint8_t kZoneAction = 0x8F;
const char kNotExisting[] = "Объект отсутствует в конфигурации БЦП";

// Zone 1 with detector 4 of `detectorType`, and zone 2 unless `withoutZone2`.
Json::Value Site(int detectorType, bool withoutZone2) {
  Json::Value s = Obj({{"serial", 101}, {"clock", "host"}, {"action_return_code", 0}});
  s["users"].append(Obj({{"id", 5}, {"rights", true}}));  // the operator "op"
  s["zones"].append(Obj({{"number", "1"}}));
  if (!withoutZone2) s["zones"].append(Obj({{"number", "2"}}));
  s["detectors"].append(Obj({{"id", 4}, {"zone", "1"}, {"type", detectorType}, {"number", "1.4"}, {"state", 257}}));
  return s;
}

class NotExistingObject : public ControllerServer {
 protected:
  // The id of the object of that type ("RtoType" id: 32 a zone) whose item `named` accepts.
  std::string IdOf(TestClient& op, int type, const std::function<bool(const Json::Value& rto)>& named) {
    const Json::Value ids = op.Request("ID_GET_ALL_ID_RTO_LIST")["ID"];
    const Json::Value items = op.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", ids}}))["RtoList"];
    for (const Json::Value& item : items)
      if (item["RtoType"]["ID"].asString() == std::to_string(type) && named(item["RTO"])) return item["RTO"]["ID"].asString();
    return std::string();
  }
  std::string Act(TestClient& op, const std::string& rto, const char* action, const char* tag) {
    op.SendSignature("ID_DO_ACTION", Obj({{"RTO", rto}, {"ACTION_ID", action}, {"TAG_ID", tag}}));
    const Json::Value reply = op.ReadUntil("ID_DO_ACTION_RESULT", 8000);
    EXPECT_EQ(GetString(reply, "TAG_ID"), tag);
    return GetString(reply, "result");
  }
  size_t ActionsSent(const ctlsim::Simulator& sim) { return sim.RequestCount(kDetectorAction) + sim.RequestCount(kZoneAction); }
};

const auto kDetector4 = [](const Json::Value& rto) { return rto["TCO_ID"].asString() == "101 4"; };
const auto kZone2 = [](const Json::Value& rto) { return rto["FriendlyName"].asString().find('2') != std::string::npos; };

}  // namespace

TEST_F(NotExistingObject, ACommandForAnObjectNoLongerInItsControllerIsRefusedAndNotSent) {
  auto sim = std::make_unique<ctlsim::Simulator>(Site(1, false));
  ASSERT_TRUE(sim->StartUdp(0));
  const uint16_t port = sim->UdpPort();
  Store(Entry(101, port));
  Load(101);
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  const std::string intrusion = IdOf(op, 1, kDetector4);
  const std::string zone2 = IdOf(op, 32, kZone2);
  ASSERT_FALSE(intrusion.empty());
  ASSERT_FALSE(zone2.empty());

  // Detector 4 becomes a fire detector and zone 2 goes; the configuration is read again.
  sim.reset();
  sim = std::make_unique<ctlsim::Simulator>(Site(3, true));
  ASSERT_TRUE(sim->StartUdp(port));
  Load(101);
  const std::string fire = IdOf(op, 3, kDetector4);
  ASSERT_FALSE(fire.empty());
  ASSERT_NE(fire, intrusion) << "a detector of another type is another object";

  EXPECT_EQ(Act(op, intrusion, "257", "1"), kNotExisting);  // arm the intrusion detector it was
  EXPECT_EQ(Act(op, zone2, "257", "2"), kNotExisting);  // arm zone 2
  // The fire detector itself is commanded: the one command the controller gets.
  EXPECT_EQ(Act(op, fire, "769", "3"), "OK");
  EXPECT_EQ(ActionsSent(*sim), 1u);
}
