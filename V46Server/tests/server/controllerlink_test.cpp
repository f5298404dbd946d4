// The controller link end to end: the real server against simulated controllers, for the
// faults that lose alarms while every link still reads as connected.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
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

std::ptrdiff_t Occurrences(const std::string& text, const std::string& part) {
  std::ptrdiff_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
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
  std::vector<std::string> stamps;  // the time each event's protocol line begins with
  for (const std::string& tco : order) {
    const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 8000);
    EXPECT_EQ(ev["RTO"]["ID"].asString(), idOf.at(tco)) << tco;
    stamps.push_back(GetString(ev, "Date") + " " + GetString(ev, "Time"));
  }
  const std::string protocol = ProtocolTextOnce([&](const std::string& text) {
    for (const std::string& stamp : stamps)
      if (Occurrences(text, stamp) < std::count(stamps.begin(), stamps.end(), stamp)) return false;
    return true;
  });
  EXPECT_EQ(protocol.find("Неизвестый объект"), std::string::npos) << protocol;

  sim.SetTcoStateOf(202, 5, 260);
  Json::Value st;
  for (int i = 0; i < 10 && st["RtoState"]["RtoStateId"].asString() != "260"; ++i) st = op.ReadUntil("ID_RTO_STATE", 5000);
  EXPECT_EQ(st["RtoState"]["RtoStateId"].asString(), "260");
  EXPECT_EQ(st["RTO"]["ID"].asString(), idOf.at("202 5"));
}

namespace {

// Requests that a simulator received, and of them the clock requests with sub-command `sub`.
size_t ClockRequests(const ctlsim::Simulator& sim, uint8_t sub) {
  size_t n = 0;
  for (const auto& f : sim.LastRequests(64)) n += f.size() > 8 && f[6] == 0x89 && f[7] == sub;
  return n;
}

// One edit of the running controller and the simulator that must be polled after it (-1:
// none).
struct EditStep {
  const char* name;
  void (*change)(Json::Value& entry, const std::vector<std::unique_ptr<ctlsim::Simulator>>& sims);
  int polled;
};

}  // namespace

// Every kind of edit of a running controller takes effect at once: a new port, a new address,
// UDP to TCP, the link switched off, a serial line, and the clock flags.
TEST_F(ControllerServer, EditsOfARunningControllerTakeEffect) {
  auto newSim = [] { return std::make_unique<ctlsim::Simulator>(Scenario(Json::Value(Json::arrayValue))); };
  std::vector<std::unique_ptr<ctlsim::Simulator>> sims;
  for (int i = 0; i < 4; ++i) sims.push_back(newSim());
  ASSERT_TRUE(sims[0]->StartUdp(0));
  // sims[1] (UDP) and sims[2] (TCP) share one port number, so that the edit to TCP changes only
  // the transport. A port free for UDP may be taken for TCP by another process's connection,
  // hence a few tries.
  bool samePort = false;
  for (int attempt = 0; attempt < 20 && !samePort; ++attempt) {
    sims[1] = newSim();
    sims[2] = newSim();
    samePort = sims[2]->StartTcp(0) && sims[1]->StartUdp(sims[2]->TcpPort());
  }
  ASSERT_TRUE(samePort);
  ASSERT_TRUE(sims[3]->StartPty());
  // A second controller, polled all along: where an edit leaves nothing polled, its requests
  // mark the time in which a controller still polled would have been asked.
  ctlsim::Simulator witness([] {
    Json::Value s = Scenario(Json::Value(Json::arrayValue));
    s["serial"] = 102;
    return s;
  }());
  ASSERT_TRUE(witness.StartUdp(0));
  Store(Entry(102, witness.UdpPort()));
  const auto witnessAskedTwice = [&] {
    const size_t before = witness.TotalRequests();
    return WaitUntil([&] { return witness.TotalRequests() >= before + 2; }, 6000);
  };
  const EditStep steps[] = {
      {"first", [](Json::Value&, const auto&) {}, 0},
      {"port", [](Json::Value& e, const auto& s) { e["port"] = std::to_string(s[1]->UdpPort()); }, 1},
      {"address", [](Json::Value& e, const auto&) { e["ip_address"] = "127.0.0.2"; }, -1},
      {"address_back", [](Json::Value& e, const auto&) { e["ip_address"] = "127.0.0.1"; }, 1},
      {"tcp", [](Json::Value& e, const auto&) { e["tcp_udp"] = "tcp"; }, 2},
      {"link_off", [](Json::Value& e, const auto&) { e["Connection_Type"] = "Нет"; }, -1},
      {"serial", [](Json::Value& e, const auto& s) {
         e["Connection_Type"] = "COM";
         e["ComPortName"] = s[3]->PtyPath();
         e["PortBoudRate"] = "28800";
       }, 3},
  };
  Json::Value entry = Entry(101, sims[0]->UdpPort());
  auto totals = [&] {
    std::vector<size_t> t;
    for (const auto& s : sims) t.push_back(s->TotalRequests());
    return t;
  };
  for (const EditStep& step : steps) {
    step.change(entry, sims);
    Store(entry);
    if (step.polled >= 0) {
      const size_t before = sims[step.polled]->TotalRequests();
      ASSERT_TRUE(WaitUntil([&] { return sims[step.polled]->TotalRequests() >= before + 2; }, 6000)) << step.name;
    } else {
      ASSERT_TRUE(witnessAskedTwice()) << step.name;  // a request under way when the edit came may still arrive
    }
    const auto settled = totals();
    const size_t polledBefore = step.polled >= 0 ? settled[step.polled] : 0;
    if (step.polled >= 0) {
      ASSERT_TRUE(WaitUntil([&] { return sims[step.polled]->TotalRequests() >= polledBefore + 2; }, 6000)) << step.name;
    } else {
      ASSERT_TRUE(witnessAskedTwice()) << step.name;
    }
    const auto after = totals();
    for (int i = 0; i < static_cast<int>(sims.size()); ++i) {
      if (i != step.polled) {
        EXPECT_EQ(after[i], settled[i]) << step.name << ": controller " << i << " still polled";
      }
    }
  }
  // The clock flags of the running controller: the master's clock is read, the server's set.
  entry["time_master"] = "yes";
  Store(entry);
  EXPECT_TRUE(WaitUntil([&] { return ClockRequests(*sims[3], 1) > 0; }, 6000)) << "clock read";
  entry["time_sync"] = "yes";
  Store(entry);
  EXPECT_TRUE(WaitUntil([&] { return ClockRequests(*sims[3], 3) > 0; }, 6000)) << "clock set";
}

namespace {

constexpr uint32_t kJan2020 = 631152000;  // 01.01.2020 00:00:00, packed

// "dd.MM.yyyy hh:mm:ss" of packed time kJan2020 + i (i below a day).
std::string StampOf(int i) {
  char s[32];
  std::snprintf(s, sizeof s, "01.01.2020 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
  return s;
}

// The stamps of the events an operator receives until `count` distinct ones are in or the
// time is over.
std::set<std::string> ReceiveStamps(TestClient& op, size_t count, int ms) {
  std::set<std::string> stamps;
  QElapsedTimer t;
  t.start();
  while (stamps.size() < count && t.elapsed() < ms) {
    const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 2000);
    if (ev.isNull()) continue;
    std::string time = GetString(ev, "Time");
    while (!time.empty() && time.back() == ' ') time.pop_back();
    stamps.insert(GetString(ev, "Date") + " " + time);
  }
  return stamps;
}

}  // namespace

// A renumber in the middle of a burst: what the old thread read meanwhile still reaches the
// subscriber and the protocol file, naming its objects; the rest comes from the controller
// under its new number.
TEST_F(ControllerServer, RenumberDuringABurstLosesNoEvent) {
  constexpr int kBurst = 600;
  Json::Value detectors(Json::arrayValue);
  detectors.append(Detector(101, 1, "1", "1.1"));
  detectors.append(Detector(101, 2, "2", "2.1"));
  Json::Value scenario = Scenario(detectors);
  scenario["events_per_reply"] = 15;
  ctlsim::Simulator sim(scenario);
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  TestClient op;
  ASSERT_EQ(SubscribeAll(op).size(), 4u);
  for (int i = 0; i < kBurst; ++i)
    sim.AppendEvent(Obj({{"object_type", 2}, {"tco", 1 + i % 2}, {"event", 260}, {"time", kJan2020 + i}}));
  ASSERT_FALSE(op.ReadUntil("ID_RTO_EVENT", 8000).isNull());
  root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "101"}, {"NEW_NUMBER", "107"}}));
  ASSERT_EQ(root.Request("ID_GET_BCP_LIST")["Devices_list"]["0"]["serial_number"].asString(), "107");
  sim.SetSerial(107);
  std::set<std::string> stamps = ReceiveStamps(op, kBurst - 1, 30000);
  stamps.insert(StampOf(0));  // the first one, read above
  EXPECT_EQ(stamps.size(), static_cast<size_t>(kBurst));
  const std::string protocol = ProtocolTextOnce([](const std::string& text) {
    for (int i = 0; i < kBurst; ++i)
      if (text.find(StampOf(i)) == std::string::npos) return false;
    return true;
  });
  EXPECT_EQ(protocol.find("Неизвестый объект"), std::string::npos);
  int lines = 0;
  for (int i = 0; i < kBurst; ++i) lines += protocol.find(StampOf(i)) != std::string::npos;
  EXPECT_EQ(lines, kBurst);
}
