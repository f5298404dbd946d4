// The controller link end to end against controllers that misbehave: one that refuses its
// event records as busy, one whose detector logs the same record twice, a full dictionary,
// devices that never send one valid frame, a master clock with several followers, a silent
// serial line and a serial port that appears after its controller was added.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controllerserver.h"
#include "ctlsim.h"

using namespace servertest;
using streamsite::IdleRequests;
using JsonFrame::GetString;

namespace {

constexpr int kBusy = 51;
constexpr uint32_t kJan2020 = 631152000;  // 01.01.2020 00:00:00, packed

// `serial` with zone 1 and detectors 1 and 2 in it.
Json::Value TwoDetectors(int serial) {
  Json::Value s = Obj({{"serial", serial}, {"clock", "host"}, {"events_per_reply", 8}});
  s["zones"].append(Obj({{"number", "1"}}));
  for (int d = 1; d <= 2; ++d)
    s["detectors"].append(Obj({{"id", d}, {"zone", "1"}, {"type", 1}, {"number", "1." + std::to_string(d)}, {"state", 257}}));
  return s;
}

Json::Value TcpEntry(int serial, uint16_t port) {
  Json::Value e = Entry(serial, port);
  e["tcp_udp"] = "tcp";
  return e;
}

// A detector's event; the same arguments give the same record, byte for byte.
Json::Value Alarm(int tco, int event = 260, uint32_t time = kJan2020) {
  return Obj({{"object_type", 2}, {"tco", tco}, {"event", event}, {"time", time}});
}

// The events an operator receives within `ms`, by object id.
std::map<std::string, int> EventsPerObject(TestClient& op, int ms) {
  std::map<std::string, int> n;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", static_cast<int>(std::max<qint64>(1, ms - t.elapsed())));
    if (!ev.isNull()) ++n[ev["RTO"]["ID"].asString()];
  }
  return n;
}

}  // namespace

// A controller that answers its event requests "busy" is asked again after the idle pause,
// then after pauses that grow, and not thousands of times a second; its state word is still
// asked between, it stays connected, and the event comes once it is no longer busy. While it
// is still refused, a link that stops sending valid frames is reported lost as quickly as ever.
TEST_F(ControllerServer, BusyEventReadIsAskedAgainAfterGrowingPauses) {
  ctlsim::Simulator sim(TwoDetectors(101));
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  TestClient op;
  const auto idOf = SubscribeAll(op);
  ctlsim::Faults busy;
  busy.command = 0x8D;
  busy.returnCode = kBusy;
  sim.SetFaults(busy);
  const size_t asked = sim.RequestCount(0x8D), idle = IdleRequests(sim);
  sim.AppendEvent(Alarm(1));
  // The pauses are the behaviour: the time of each refused ask is taken as it comes.
  std::vector<qint64> askedAt;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitUntil([&] {
    while (askedAt.size() < sim.RequestCount(0x8D) - asked) askedAt.push_back(clock.elapsed());
    return askedAt.size() >= 4;
  }, 12000)) << askedAt.size() << " asks";
  const qint64 firstPause = askedAt[1] - askedAt[0], lastPause = askedAt[3] - askedAt[2];
  EXPECT_GE(askedAt[3] - askedAt[0], 2500) << "refusals 0.5, 1 and 2 s apart";
  EXPECT_GT(lastPause, firstPause) << "the pauses grow";
  EXPECT_GE(IdleRequests(sim) - idle, 2u) << "the state word is still asked";
  EXPECT_EQ(GetString(StatusOf(root, 101), "CONNECT"), "Есть");
  EXPECT_FALSE(op.CameBeforePing("ID_RTO_EVENT"));

  sim.ClearFaults();
  const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 8000);
  EXPECT_EQ(ev["RTO"]["ID"].asString(), idOf.at("101 1"));

  sim.SetFaults(busy);
  sim.AppendEvent(Alarm(2));
  const size_t refusedFrom = sim.RequestCount(0x8D);
  ASSERT_TRUE(WaitUntil([&] { return sim.RequestCount(0x8D) >= refusedFrom + 3; }, 10000));
  ctlsim::Faults noise;
  noise.noiseOnly = true;
  sim.SetFaults(noise);
  const Json::Value lost = op.ReadUntil("ID_HARDWARE_CONNECTION", 12000);  // after a pause of up to 4 s
  EXPECT_EQ(GetString(lost, "CONNECTION_STATUS"), "Error");
}

// One detector logs alarm, restore and alarm within one second: the two alarms are the same
// record byte for byte, and each is an event of its own, pushed at once. The same for a record
// that comes again alone; nothing comes twice, and the detector's states go on.
TEST_F(ControllerServer, RecordRepeatedByteForByteIsANewEvent) {
  struct Case {
    int serial;
    std::vector<Json::Value> first;  // handed over and acknowledged before the repeat
  };
  const Case cases[] = {
      {101, {Alarm(1), Alarm(1, 261)}},  // the repeat is the start of the batch before
      {102, {Alarm(1)}},                 // the repeat is the batch before
  };
  std::vector<std::unique_ptr<ctlsim::Simulator>> sims;
  for (const Case& c : cases) {
    sims.push_back(std::make_unique<ctlsim::Simulator>(TwoDetectors(c.serial)));
    ASSERT_TRUE(sims.back()->StartUdp(0));
    Store(Entry(c.serial, sims.back()->UdpPort()));
    Load(c.serial);
  }
  TestClient op;
  const auto idOf = SubscribeAll(op);
  for (size_t i = 0; i < sims.size(); ++i)
    for (const Json::Value& e : cases[i].first) sims[i]->AppendEvent(e);
  size_t first = 0;
  for (const Case& c : cases) first += c.first.size();
  std::map<std::string, int> got;
  QElapsedTimer t;
  t.start();
  for (size_t n = 0; n < first && t.elapsed() < 8000; ++n) ++got[op.ReadUntil("ID_RTO_EVENT", 8000)["RTO"]["ID"].asString()];
  for (size_t i = 0; i < sims.size(); ++i) {
    const ctlsim::Simulator& sim = *sims[i];
    ASSERT_TRUE(WaitUntil([&] { return sim.EventCursor() == cases[i].first.size() && !(sim.StateWord() & 0x08); }, 10000))
        << cases[i].serial << " acknowledged";
  }
  const size_t idle = IdleRequests(*sims[0]);
  ASSERT_TRUE(WaitUntil([&] { return IdleRequests(*sims[0]) >= idle + 2; }, 10000));  // idle again
  for (auto& sim : sims) sim->AppendEvent(Alarm(1));
  const auto repeated = EventsPerObject(op, 3000);
  for (const Case& c : cases) {
    const std::string id = idOf.at(std::to_string(c.serial) + " 1");
    EXPECT_EQ(got[id] + (repeated.count(id) ? repeated.at(id) : 0), static_cast<int>(c.first.size()) + 1) << c.serial;
    EXPECT_EQ(repeated.count(id) ? repeated.at(id) : 0, 1) << c.serial << ": the repeat, once";
  }
  sims[0]->SetTcoStateOf(101, 2, 260);
  Json::Value st;
  for (int i = 0; i < 10 && st["RtoState"]["RtoStateId"].asString() != "260"; ++i) st = op.ReadUntil("ID_RTO_STATE", 5000);
  EXPECT_EQ(st["RTO"]["ID"].asString(), idOf.at("101 2"));
}

// A controller whose event requests are refused as busy in the middle of a burst keeps the
// last batch handed over unacknowledged, also after its link is edited (the controller object
// made anew): every event still comes once.
TEST_F(ControllerServer, EditWhileTheControllerRefusesRepeatsNoEvent) {
  constexpr int kBurst = 200;
  Json::Value s = TwoDetectors(101);
  s["events_per_reply"] = 1;
  std::unique_ptr<ctlsim::Simulator> sim;
  bool bothLinks = false;  // TCP on the UDP port's number, so that the edit changes only the link
  for (int attempt = 0; attempt < 20 && !bothLinks; ++attempt) {
    sim = std::make_unique<ctlsim::Simulator>(s);
    bothLinks = sim->StartUdp(0) && sim->StartTcp(sim->UdpPort());
  }
  ASSERT_TRUE(bothLinks);
  Store(Entry(101, sim->UdpPort()));
  Load(101);
  TestClient op;
  SubscribeAll(op);
  ctlsim::Faults slow;  // a burst of 10 s: the refusals begin in its middle
  slow.command = 0x8D;
  slow.delayMs = 50;
  sim->SetFaults(slow);
  for (int i = 0; i < kBurst; ++i) sim->AppendEvent(Alarm(1 + i % 2, 260, kJan2020 + i));
  std::map<std::string, int> stamps;
  auto receive = [&](int ms) {
    const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", ms);
    if (!ev.isNull()) ++stamps[GetString(ev, "Date") + " " + GetString(ev, "Time")];
  };
  while (stamps.size() < 20) {
    receive(5000);
    ASSERT_FALSE(stamps.empty());
  }
  ctlsim::Faults busy = slow;
  busy.returnCode = kBusy;
  sim->SetFaults(busy);  // the next request, the acknowledgement of the last batch, is refused
  const size_t refusedFrom = sim->RequestCount(0x8D);
  ASSERT_TRUE(WaitUntil([&] { return sim->RequestCount(0x8D) >= refusedFrom + 2; }, 10000));
  Store(TcpEntry(101, sim->TcpPort()));
  ASSERT_TRUE(WaitUntil([&] { return sim->RequestCount(0x8D) >= refusedFrom + 4; }, 10000));  // the new object, refused too
  sim->ClearFaults();
  QElapsedTimer t;
  t.start();
  while (stamps.size() < static_cast<size_t>(kBurst) && t.elapsed() < 30000) receive(1000);
  for (int i = 0; i < 20; ++i) receive(100);  // anything that would come twice
  EXPECT_EQ(stamps.size(), static_cast<size_t>(kBurst));
  for (const auto& [stamp, n] : stamps) EXPECT_EQ(n, 1) << stamp;
}

// A controller with all 128 user words (ids 128 to 255): word 255 is stored and ends the
// list, the loading ends, and the objects named by words carry them.
TEST_F(ControllerServer, FullDictionaryWithWord255Loads) {
  Json::Value s = TwoDetectors(101);
  for (int id = 128; id <= 255; ++id) s["words"].append(Obj({{"id", id}, {"text", "W" + std::to_string(id)}}));
  s["zones"][0]["word"] = 255;
  s["detectors"][0]["word"] = 200;
  ctlsim::Simulator sim(s);
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", "101"}}));
  ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000).isNull());
  EXPECT_EQ(GetString(root.Request("ID_GET_BCP_LIST"), "CntDictionary"), "128");
  const Json::Value ids = root.Request("ID_GET_ALL_ID_RTO_LIST")["ID"];
  const Json::Value items = root.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", ids}}))["RtoList"];
  ASSERT_EQ(items.size(), 3u);
  std::string names;
  for (const std::string& key : items.getMemberNames()) names += items[key]["RTO"]["FriendlyName"].asString() + "\n";
  EXPECT_NE(names.find("W255"), std::string::npos) << names;
  EXPECT_NE(names.find("W200"), std::string::npos) << names;
}

// A controller that refuses its configuration: the reading still ends, says it failed and
// for which controller, and keeps the objects of the last good reading.
TEST_F(ControllerServer, AFailedConfigurationReadingEndsAndSaysSo) {
  ctlsim::Simulator sim(TwoDetectors(101));
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  const Json::Value before = root.Request("ID_GET_ALL_ID_RTO_LIST")["ID"];
  ctlsim::Faults refuse;
  refuse.command = 0x84;
  refuse.returnCode = kBusy;
  sim.SetFaults(refuse);
  root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", "101"}}));
  const Json::Value end = root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000);
  ASSERT_FALSE(end.isNull());
  EXPECT_EQ(GetString(end, "Result"), "Error");
  EXPECT_EQ(GetString(end, "serial_number"), "101");
  EXPECT_EQ(root.Request("ID_GET_ALL_ID_RTO_LIST")["ID"], before);
  sim.ClearFaults();
  root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", "101"}}));
  const Json::Value again = root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000);
  ASSERT_FALSE(again.isNull());
  EXPECT_FALSE(again.isMember("Result"));
}

namespace {

// A device that answers every request with something that is no valid frame of its
// controller.
struct NeverValid {
  const char* name;
  bool tcp;
  void (*spoil)(ctlsim::Faults&);
};

const NeverValid kNeverValid[] = {
    {"udp_echo", false, [](ctlsim::Faults& f) { f.echo = true; }},
    {"udp_noise", false, [](ctlsim::Faults& f) { f.noiseOnly = true; }},
    {"udp_wrong_crc", false, [](ctlsim::Faults& f) { f.wrongCrc = true; }},
    {"udp_wrong_serial", false, [](ctlsim::Faults& f) { f.wrongSerial = true; }},
    {"tcp_echo", true, [](ctlsim::Faults& f) { f.echo = true; }},
    {"tcp_wrong_crc", true, [](ctlsim::Faults& f) { f.wrongCrc = true; }},
    {"tcp_wrong_serial", true, [](ctlsim::Faults& f) { f.wrongSerial = true; }},
};

struct Device {
  std::unique_ptr<ctlsim::Simulator> sim;
  int serial;
};

// One simulator per case, serials from 101, spoilt as the case says; started, not stored.
std::vector<Device> NeverValidDevices() {
  std::vector<Device> devices;
  for (const NeverValid& c : kNeverValid) {
    Device d{std::make_unique<ctlsim::Simulator>(TwoDetectors(101 + static_cast<int>(devices.size()))), 0};
    d.serial = d.sim->Serial();
    EXPECT_TRUE(c.tcp ? d.sim->StartTcp(0) : d.sim->StartUdp(0)) << c.name;
    devices.push_back(std::move(d));
  }
  return devices;
}

Json::Value EntryFor(const Device& d, const NeverValid& c) {
  return c.tcp ? TcpEntry(d.serial, d.sim->TcpPort()) : Entry(d.serial, d.sim->UdpPort());
}

}  // namespace

// Every exchange with such a device fails: it is never shown connected, its errors are
// counted and no exchange is, and no "connection restored" is written.
TEST_F(ControllerServer, DeviceWithoutOneValidFrameIsNeverConnected) {
  std::vector<Device> devices = NeverValidDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    ctlsim::Faults f;
    kNeverValid[i].spoil(f);
    devices[i].sim->SetFaults(f);
    Store(EntryFor(devices[i], kNeverValid[i]));
  }
  ASSERT_TRUE(WaitUntil([&] {
    for (const Device& d : devices)
      if (std::stoi("0" + GetString(StatusOf(root, d.serial), "ERRORS")) < 4) return false;
    return true;
  }, 20000));
  for (size_t i = 0; i < devices.size(); ++i) {
    const Json::Value st = StatusOf(root, devices[i].serial);
    EXPECT_EQ(GetString(st, "CONNECT"), "Нет") << kNeverValid[i].name;
    EXPECT_EQ(GetString(st, "TRANSACTIONS"), "0") << kNeverValid[i].name;
    EXPECT_GT(devices[i].sim->TotalRequests(), 0u) << kNeverValid[i].name;
  }
  EXPECT_EQ(ProtocolText().find("Связь с БЦП восстановлена"), std::string::npos);
}

// A connected controller whose replies stop being valid frames is reported lost within the
// time a silent one takes.
TEST_F(ControllerServer, DeviceThatStopsSendingValidFramesIsReportedLost) {
  std::vector<Device> devices = NeverValidDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    Store(EntryFor(devices[i], kNeverValid[i]));
    Load(devices[i].serial);
  }
  TestClient op;
  SubscribeAll(op);
  for (size_t i = 0; i < devices.size(); ++i) {
    ctlsim::Faults f;
    kNeverValid[i].spoil(f);
    devices[i].sim->SetFaults(f);
  }
  std::set<std::string> lost;
  QElapsedTimer t;
  t.start();
  while (lost.size() < devices.size() && t.elapsed() < 15000) {
    const Json::Value m = op.ReadUntil("ID_HARDWARE_CONNECTION", 1000);
    if (GetString(m, "CONNECTION_STATUS") == "Error") lost.insert(GetString(m, "HARDWARE_ID"));
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(lost.count(std::to_string(devices[i].serial)), 1u) << kNeverValid[i].name;
    EXPECT_EQ(GetString(StatusOf(root, devices[i].serial), "CONNECT"), "Нет") << kNeverValid[i].name;
  }
}

// A controller that cannot be reached after a restart of the server is reported down to
// its subscribers, though its link was never up; one that subscribes later learns of it at
// once; and all of them learn when it is back.
TEST_F(ControllerServer, AControllerDownIsReportedToEverySubscriberAlsoWhenItNeverCameUp) {
  ctlsim::Simulator sim(TwoDetectors(101));
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);
  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ctlsim::Faults noise;
  noise.noiseOnly = true;
  sim.SetFaults(noise);
  ASSERT_TRUE(server.Start());
  const auto linkOf = [](TestClient& c, int ms) { return GetString(c.ReadUntil("ID_HARDWARE_CONNECTION", ms), "CONNECTION_STATUS"); };

  TestClient first, later;
  SubscribeAll(first);
  ASSERT_EQ(linkOf(first, 15000), "Error") << "never up since the start";
  SubscribeAll(later);
  EXPECT_EQ(linkOf(later, 2000), "Error") << "told when it subscribes";

  sim.ClearFaults();
  EXPECT_EQ(linkOf(first, 15000), "OK");
  EXPECT_EQ(linkOf(later, 2000), "OK");
  TestClient afterwards;
  SubscribeAll(afterwards);
  EXPECT_FALSE(afterwards.CameBeforePing("ID_HARDWARE_CONNECTION")) << "a link that is up is not announced";
}

// The master's clock goes to every other controller that has clock synchronisation on, and
// to none without it.
TEST_F(ControllerServer, MasterClockReachesEveryControllerWithSynchronisation) {
  struct Role {
    int serial;
    const char* sync;
    const char* master;
    bool follows;
  };
  const Role roles[] = {{101, "no", "no", false}, {102, "yes", "no", true}, {103, "yes", "no", true}, {104, "no", "yes", false}};
  std::vector<std::unique_ptr<ctlsim::Simulator>> sims;
  for (const Role& r : roles) {
    Json::Value s = TwoDetectors(r.serial);
    if (r.serial == 104) s["clock"] = kJan2020;
    sims.push_back(std::make_unique<ctlsim::Simulator>(s));
    ASSERT_TRUE(sims.back()->StartUdp(0));
    Json::Value e = Entry(r.serial, sims.back()->UdpPort());
    e["time_sync"] = r.sync;
    e["time_master"] = r.master;
    Store(e);
  }
  // Clock writes that carry the master's time (a few seconds after it was read).
  auto masterTimeWrites = [](const ctlsim::Simulator& sim) {
    size_t n = 0;
    for (const auto& f : sim.LastRequests(64)) {
      if (f.size() < 14 || f[6] != 0x89 || f[7] != 3) continue;
      const uint32_t t = f[8] | f[9] << 8 | f[10] << 16 | static_cast<uint32_t>(f[11]) << 24;
      n += t >= kJan2020 && t < kJan2020 + 60;
    }
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return masterTimeWrites(*sims[1]) > 0 && masterTimeWrites(*sims[2]) > 0; }, 10000))
      << "the followers' clocks were set to the master's";
  // The controller without synchronisation has been polled twice since: no clock request
  // came to it in between.
  const size_t idle = IdleRequests(*sims[0]);
  ASSERT_TRUE(WaitUntil([&] { return IdleRequests(*sims[0]) >= idle + 2; }, 10000));
  EXPECT_EQ(sims[0]->RequestCount(0x89), 0u) << "no clock request without synchronisation";
  for (size_t i = 0; i < sims.size(); ++i) EXPECT_EQ(masterTimeWrites(*sims[i]) > 0, roles[i].follows) << roles[i].serial;
}

// A serial controller that never answers costs one read window (1 s) per exchange, then
// the idle pause: the late-reply drop adds nothing for requests that cannot take it.
TEST_F(ControllerServer, SilentSerialControllerCostsOneWindowPerExchange) {
  ctlsim::Simulator sim(TwoDetectors(101));
  ASSERT_TRUE(sim.StartPty());
  ctlsim::Faults silent;
  silent.drop = true;
  sim.SetFaults(silent);
  Json::Value e = Entry(101, 0);
  e["Connection_Type"] = "COM";
  e["ComPortName"] = sim.PtyPath();
  e["PortBoudRate"] = "28800";
  Store(e);
  std::vector<qint64> arrivals;
  QElapsedTimer t;
  t.start();
  size_t seen = sim.TotalRequests();
  WaitUntil([&] {
    const size_t now = sim.TotalRequests();
    if (now != seen) arrivals.push_back(t.elapsed());
    seen = now;
    return arrivals.size() >= 7;
  }, 20000);
  ASSERT_EQ(arrivals.size(), 7u);
  std::vector<qint64> gaps;
  for (size_t i = 1; i < arrivals.size(); ++i) gaps.push_back(arrivals[i] - arrivals[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  EXPECT_GE(gaps[gaps.size() / 2], 1400) << "the whole window";
  EXPECT_LT(gaps[gaps.size() / 2], 2000) << "window 1 s and idle pause 0.5 s, no second window";
  EXPECT_EQ(GetString(StatusOf(root, 101), "CONNECT"), "Нет");
}

// A serial adapter plugged in after its controller was added (here a link to the
// simulator's pseudo-terminal, made later): the link is shown lost meanwhile, and the port
// is opened as soon as it is there, without an edit or a restart.
TEST_F(ControllerServer, SerialPortThatAppearsLaterIsOpenedWithoutAnEdit) {
  ctlsim::Simulator sim(TwoDetectors(101));
  ASSERT_TRUE(sim.StartPty());
  const QString device = server.Dir() + "/ttyV46-plugged-later";
  Json::Value e = Entry(101, 0);
  e["Connection_Type"] = "COM";
  e["ComPortName"] = device.toStdString();
  e["PortBoudRate"] = "9600";
  Store(e);
  // Six failed exchanges in a row: the controller counts as lost.
  ASSERT_TRUE(WaitUntil([&] { return std::stoi("0" + GetString(StatusOf(root, 101), "ERRORS")) >= 6; }, 20000));
  EXPECT_EQ(GetString(StatusOf(root, 101), "CONNECT"), "Нет");

  ASSERT_TRUE(QFile::link(QString::fromStdString(sim.PtyPath()), device));
  EXPECT_TRUE(WaitUntil([&] { return GetString(StatusOf(root, 101), "CONNECT") == "Есть"; }, 15000));
  EXPECT_GT(sim.TotalRequests(), 0u);
}
