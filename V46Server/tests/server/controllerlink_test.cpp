// The controller link end to end: the real server against simulated controllers, for the
// faults that lose alarms while every link still reads as connected.
#include <gtest/gtest.h>

#include <set>

#include "controllerserver.h"
#include "ctlsim.h"

using namespace servertest;
using JsonFrame::GetString;

namespace {

Json::Value Detector(int bcp, int id, const char* zone, const char* number) {
  return Obj({{"bcp", bcp}, {"id", id}, {"zone", zone}, {"type", 1}, {"number", number}, {"state", 257}});
}

// Serial 101 with zones 1 and 2; `detectors` as given.
Json::Value Scenario(const Json::Value& detectors) {
  Json::Value s = Obj({{"serial", 101}, {"clock", "host"}, {"events_per_reply", 8}});
  s["zones"].append(Obj({{"number", "1"}}));
  s["zones"].append(Obj({{"number", "2"}}));
  s["detectors"] = detectors;
  return s;
}

Json::Value DetectorEvent(int bcp, int tco) { return Obj({{"object_type", 2}, {"bcp", bcp}, {"tco", tco}, {"event", 260}}); }

}  // namespace

// Three detectors numbered 5: the controller's own and those of two sub-controllers. Each
// one's alarm reaches its own object, and each one's state too.
TEST_F(ControllerServer, SubControllerDetectorsOfOneNumberEachHaveTheirOwnAlarms) {
  Json::Value detectors(Json::arrayValue);
  detectors.append(Detector(101, 5, "1", "1.1"));
  detectors.append(Detector(201, 5, "1", "1.2"));
  detectors.append(Detector(202, 5, "2", "2.1"));
  ctlsim::Simulator sim(Scenario(detectors));
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  TestClient op;
  const auto idOf = SubscribeAll(op);
  ASSERT_EQ(idOf.size(), 5u);
  const std::vector<std::string> order = {"202 5", "201 5", "101 5"};
  for (const std::string& tco : order) sim.AppendEvent(DetectorEvent(std::stoi(tco), 5));
  for (const std::string& tco : order) {
    const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 8000);
    EXPECT_EQ(ev["RTO"]["ID"].asString(), idOf.at(tco)) << tco;
  }
  EXPECT_EQ(ProtocolText().find("Неизвестый объект"), std::string::npos) << ProtocolText();

  sim.SetTcoStateOf(202, 5, 260);
  Json::Value st;
  for (int i = 0; i < 10 && st["RtoState"]["RtoStateId"].asString() != "260"; ++i) st = op.ReadUntil("ID_RTO_STATE", 5000);
  EXPECT_EQ(st["RtoState"]["RtoStateId"].asString(), "260");
  EXPECT_EQ(st["RTO"]["ID"].asString(), idOf.at("202 5"));
}
