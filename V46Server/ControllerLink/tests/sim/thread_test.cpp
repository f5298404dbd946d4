// The polling thread against the simulator: link changes, events, marked states, per-TCO
// polling, the idle requests, the clock and queued work, each delivered exactly once.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "linkpeer.h"
#include "rtoregistry.h"
#include "threadsim.h"
#include "tickcount.h"

using namespace threadtest;

namespace {

const auto kOneUp = [](const std::vector<Posted>& v) { return Statuses(v).size() >= 1; };

MSGQ* Work(unsigned long msg, const void* w) {
  auto* m = new MSGQ;
  m->mTime = GetTickCount();  // queued now, as the core stamps its records
  m->msg = msg;
  m->w = reinterpret_cast<unsigned long>(w);
  return m;
}

// Requests of command `cmd` with sub-command `sub` at data byte `subAt` that the simulator
// received, data only.
std::vector<std::vector<uint8_t>> RequestsOf(ctlsim::Simulator& sim, uint8_t cmd, uint8_t sub, size_t subAt) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& f : sim.LastRequests(sim.TotalRequests())) {
    if (f.size() < 9 || f[6] != cmd || f[6 + subAt] != sub) continue;
    out.emplace_back(f.begin() + 6, f.end() - 2);
  }
  return out;
}

class FirstContact : public ThreadSim, public ::testing::WithParamInterface<Transport> {};

TEST_P(FirstContact, OneConnectedRecordAndMessageThenVersions) {
  Open(GetParam(), Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  ASSERT_TRUE(WaitRequests(0x81, 2));
  ASSERT_TRUE(WaitRequests(0x80, 1));
  const auto v = core.Snapshot();
  EXPECT_EQ(ConnectionEvents(v), std::vector<uint16_t>{0x210C});
  EXPECT_EQ(Statuses(v), std::vector<std::string>{"OK"});
  const Posted& rec = *std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_PROTOCOL_RECORD; });
  EXPECT_EQ(rec.w, 4660);
  EXPECT_EQ(rec.rec.ObjectID.HardwareObject.Type, 1);
  EXPECT_EQ(rec.rec.ObjectID.HardwareObject.SerialNumber, 4660);
  EXPECT_EQ(rec.rec.Params.Type, 2);
  EXPECT_EQ(bcp->Version().major, 4);
  EXPECT_EQ(bcp->Version().minor, 6);
  EXPECT_EQ(bcp->Version().cfgMajor, 2);
  EXPECT_EQ(bcp->Version().cfgMinor, 1);
  EXPECT_TRUE(bcp->CheckConnected());
}

INSTANTIATE_TEST_SUITE_P(Transports, FirstContact, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty),
                         [](const auto& i) { return Name(i.param); });

using ThreadTest = ThreadSim;

TEST_F(ThreadTest, LinkLostOnceAndRegainedOnce) {
  Open(Transport::Tcp, Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  ctlsim::Faults f;
  f.tcpClose = true;
  sim->SetFaults(f);
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Statuses(v).size() >= 2; }));
  ASSERT_TRUE(WaitRequests(0x80, 3));  // still failing: no second loss
  EXPECT_EQ(Statuses(core.Snapshot()), (std::vector<std::string>{"OK", "Error"}));
  EXPECT_FALSE(bcp->CheckConnected());
  sim->ClearFaults();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Statuses(v).size() >= 3; }));
  ASSERT_TRUE(WaitRequests(0x81, 2));
  const auto v = core.Snapshot();
  EXPECT_EQ(Statuses(v), (std::vector<std::string>{"OK", "Error", "OK"}));
  EXPECT_EQ(ConnectionEvents(v), (std::vector<uint16_t>{0x210C, 0x210B, 0x210C}));
}

// A controller that never answers: no link change, the idle requests alternate (version
// first), and every failed exchange reports "no reply".
TEST_F(ThreadTest, SilentControllerOnlyAlternatesIdleRequests) {
  linktest::UdpPeer peer([](const linktest::Bytes&) { return linktest::Plan{}; });
  bcp = std::make_unique<CBcp>(4660, "127.0.0.1", "255.0.0.0", "0.0.0.0", peer.Port(), udp, 2000, nullptr, nullptr);
  ASSERT_TRUE(bcp->InitBcp("LAN", false));
  bcp->SetIdleSleepMs(20);
  bcp->setRequestEnable(true);
  core.Attach(*bcp);
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_LINK_ERROR) >= 3; }));
  bcp.reset();
  const auto got = peer.Received();
  ASSERT_GE(got.size(), 3u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].at(0), i % 2 ? 0x81 : 0x80) << i;
  const auto v = core.Snapshot();
  EXPECT_EQ(Count(v, MES_PROTOCOL_RECORD), 0u);
  EXPECT_EQ(Count(v, MES_CONNECTION_STATUS), 0u);
  for (const Posted& p : v) {
    if (p.mes == MES_LINK_ERROR) {
      EXPECT_EQ(p.l, 3);
    }
  }
}

// A record that names a registry object is also handed over as an object event, right after
// its record copy; one that names none only as the copy.
TEST_F(ThreadTest, EventNamingAnObjectAlsoGoesAsAnObjectEvent) {
  RTO32 det;
  det.ID = 1;
  det.ParentHWID = 4660;
  det.HWObjectType = 1;
  det.RTOType = 1;
  det.SetTcoId(4660, 1);
  det.SetName("Detector 1.1");
  Registry().Clear();
  Registry().AddRto(det);
  Json::Value s = Scenario(2, false, 2);
  s["events"][1]["tco"] = 2;  // not in the registry
  Open(Transport::Udp, s);
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= 2; }));
  ASSERT_TRUE(WaitRequests(0x80, 1));
  bcp.reset();
  Registry().Clear();
  std::vector<long> order;
  for (const Posted& p : core.Snapshot())
    if (p.mes == MES_RTO_EVENT || (p.mes == MES_PROTOCOL_RECORD && !IsConnectionRecord(p.rec))) order.push_back(p.mes);
  EXPECT_EQ(order, (std::vector<long>{MES_PROTOCOL_RECORD, MES_RTO_EVENT, MES_PROTOCOL_RECORD}));
}

// A controller (or the address translation before it) that answers from another port: it is
// heard, its events and states come in.
TEST_F(ThreadTest, UdpRepliesFromAnotherPortAreHeard) {
  Open(Transport::Udp, Scenario(2, true, 3));
  ctlsim::Faults f;
  f.otherPort = true;
  sim->SetFaults(f);
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= 3 && Count(v, MES_TCO_STATE) >= 2; }));
  const auto v = core.Snapshot();
  EXPECT_EQ(Statuses(v), std::vector<std::string>{"OK"});
  EXPECT_EQ(Count(v, MES_LINK_ERROR), 0u);
}

struct EventCase {
  const char* name;
  Transport transport;
  void (*fault)(ctlsim::Faults&);
};

class EventsUnderFaults : public ThreadSim, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventsUnderFaults, EveryRecordOnceInOrderAndAcknowledged) {
  constexpr int kAtStart = 5, kAdded = 40;
  Open(GetParam().transport, Scenario(2, false, kAtStart));
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return !Events(v).empty(); }));
  ctlsim::Faults f;
  f.count = 2;
  GetParam().fault(f);
  sim->SetFaults(f);
  for (int i = kAtStart; i < kAtStart + kAdded; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= kAtStart + kAdded; }, 20000));
  WaitUntil([&] { return sim->EventCursor() >= kAtStart + kAdded; });
  EXPECT_EQ(sim->EventCursor(), static_cast<size_t>(kAtStart + kAdded));
  ASSERT_TRUE(WaitRequests(0x80, 1));
  const auto events = Events(core.Snapshot());
  ASSERT_EQ(events.size(), static_cast<size_t>(kAtStart + kAdded));
  for (int i = 0; i < kAtStart + kAdded; ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
}

const EventCase kEventCases[] = {
    {"udp_clean", Transport::Udp, [](ctlsim::Faults&) {}},
    {"udp_drop", Transport::Udp, [](ctlsim::Faults& f) { f.drop = true; }},
    {"udp_wrong_crc", Transport::Udp, [](ctlsim::Faults& f) { f.wrongCrc = true; }},
    {"udp_wrong_serial", Transport::Udp, [](ctlsim::Faults& f) { f.wrongSerial = true; }},
    {"udp_garbage", Transport::Udp, [](ctlsim::Faults& f) { f.garbage = true; }},
    {"udp_split", Transport::Udp, [](ctlsim::Faults& f) { f.split = true; }},
    {"udp_truncate", Transport::Udp, [](ctlsim::Faults& f) { f.truncate = true; }},
    {"udp_stale", Transport::Udp, [](ctlsim::Faults& f) { f.staleLate = true; }},
    {"tcp_clean", Transport::Tcp, [](ctlsim::Faults&) {}},
    {"tcp_close", Transport::Tcp, [](ctlsim::Faults& f) { f.tcpClose = true; }},
    {"tcp_wrong_echo", Transport::Tcp, [](ctlsim::Faults& f) { f.wrongEcho = true; }},
    {"tcp_split", Transport::Tcp, [](ctlsim::Faults& f) { f.split = true; }},
    {"pty_garbage", Transport::Pty, [](ctlsim::Faults& f) { f.garbage = true; }},
};
INSTANTIATE_TEST_SUITE_P(Faults, EventsUnderFaults, ::testing::ValuesIn(kEventCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The controller's event index wraps (or its numbering restarts at 0) in the middle of a
// burst: every record still comes once, in order, and the marked states after it are read.
struct WrapCase {
  const char* name;
  Transport transport;
  int start, wrap;
};

class EventIndexWraps : public ThreadSim, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(EventIndexWraps, EveryRecordOnceThenStates) {
  constexpr int kBurst = 40;
  Json::Value s = Scenario(2, false, 0);
  s["event_index_start"] = GetParam().start;
  s["event_index_wrap"] = GetParam().wrap;
  Open(GetParam().transport, s);
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  for (int i = 0; i < kBurst; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= kBurst; }, 20000));
  sim->SetTcoState(1, 2, 300);
  ASSERT_TRUE(core.WaitFor([](const auto& v) {
    return std::any_of(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_TCO_STATE && p.state.m_State.m_State == 300; });
  }));
  ASSERT_TRUE(WaitRequests(0x80, 1));
  EXPECT_EQ(sim->EventCursor(), static_cast<size_t>(kBurst));
  const auto events = Events(core.Snapshot());
  ASSERT_EQ(events.size(), static_cast<size_t>(kBurst));
  for (int i = 0; i < kBurst; ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
}

const WrapCase kWrapCases[] = {
    {"udp_wrap_at_32767", Transport::Udp, 32750, 32768},
    {"udp_restart_at_0", Transport::Udp, 44, 64},
    {"tcp_wrap_at_32767", Transport::Tcp, 32753, 32768},
};
INSTANTIATE_TEST_SUITE_P(Wraps, EventIndexWraps, ::testing::ValuesIn(kWrapCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The core takes a bounded number of event messages at a time: while that many wait, the
// thread leaves the events in the controller, and it reads on once the core has handled
// them. Every record still comes once, in order.
TEST_F(ThreadTest, FullBacklogLeavesEventsInTheController) {
  constexpr int kEvents = 60, kLimit = 10, kBatchMessages = 2 * 15;
  EventBacklog backlog(kLimit);
  Open(Transport::Udp, Scenario(2, false, 0));
  bcp->UseEventBacklog(&backlog);
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  for (int i = 0; i < kEvents; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return !Events(v).empty(); }));
  // Once the backlog is full, the thread goes on polling the controller: twice polled
  // since, it has left the events there.
  ASSERT_TRUE(WaitUntil([&] { return backlog.Pending() >= kLimit; }, 10000));
  const auto polls = [&] { return sim->RequestCount(0x80) + sim->RequestCount(0x81); };
  const size_t polled = polls();
  ASSERT_TRUE(WaitUntil([&] { return polls() >= polled + 2; }, 10000));
  EXPECT_LT(Events(core.Snapshot()).size(), static_cast<size_t>(kEvents));
  EXPECT_LT(sim->EventCursor(), static_cast<size_t>(kEvents));
  EXPECT_LE(backlog.Pending(), kLimit + kBatchMessages);
  WaitUntil([&] {
    for (int n = backlog.Pending(); n > 0; --n) backlog.Handled();
    return Events(core.Snapshot()).size() >= kEvents;
  }, 10000);
  const auto events = Events(core.Snapshot());
  ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
  bcp.reset();  // the thread may wait on the backlog until it stops
}

// Whatever holds the events back in the server (the core's backlog full, or the batch before
// not yet safe in the ring), the thread goes on watching the link at the idle pace: the
// exchanges and their count go on, and a controller that stops answering is found lost.
struct HoldCase {
  const char* name;
  bool backlogFull;  // else: room enough, but the core never tells that the batch is safe
};

class EventsHeldBack : public ThreadSim, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(EventsHeldBack, TheLinkIsStillWatched) {
  EventBacklog backlog(4);
  RingWrittenMark written;  // nothing advances it
  Open(Transport::Tcp, Scenario(2, false, 0));
  if (GetParam().backlogFull) bcp->UseEventBacklog(&backlog);
  bcp->UseRingWritten(&written);
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  for (int i = 0; i < 40; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return !Events(v).empty(); }));
  const uint32_t exchanges = bcp->Exchanges().requests;
  ASSERT_TRUE(WaitRequests(0x80, 3)) << "the idle requests go on";
  ASSERT_TRUE(WaitRequests(0x81, 3));
  EXPECT_GT(bcp->Exchanges().requests, exchanges);
  EXPECT_LT(Events(core.Snapshot()).size(), 40u) << "the events stay in the controller meanwhile";
  ctlsim::Faults f;
  f.tcpClose = true;
  sim->SetFaults(f);
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Statuses(v).size() >= 2; }));
  EXPECT_EQ(Statuses(core.Snapshot()), (std::vector<std::string>{"OK", "Error"}));
  bcp.reset();  // before the backlog and the mark it uses
}

INSTANTIATE_TEST_SUITE_P(Holds, EventsHeldBack,
                         ::testing::Values(HoldCase{"backlog_full", true}, HoldCase{"batch_not_safe", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A thread that stops in the middle of a burst tells the controller what it handed over, so
// that the controller object made anew after an edit or a renumber does not read it again.
class StoppedInABurst : public ThreadSim, public ::testing::WithParamInterface<Transport> {};

TEST_P(StoppedInABurst, AcknowledgesWhatItHandedOver) {
  Open(GetParam(), Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  for (int i = 0; i < 400; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= 20; }));
  bcp.reset();
  const size_t handedOver = Events(core.Snapshot()).size();
  WaitUntil([&] { return sim->EventCursor() == handedOver; }, 3000);
  EXPECT_EQ(sim->EventCursor(), handedOver);
}

INSTANTIATE_TEST_SUITE_P(Transports, StoppedInABurst, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty),
                         [](const auto& i) { return Name(i.param); });

// A fifth of the replies come late, during a later exchange: a late answer is never taken
// for the reply to another index, and every record still comes once, in order.
class LateReplies : public ThreadSim, public ::testing::WithParamInterface<Transport> {};

TEST_P(LateReplies, EveryRecordOnce) {
  constexpr int kEvents = 150;
  Open(GetParam(), Scenario(2, false, 0));
  ctlsim::Faults f;
  f.delayMs = 1300;
  f.percent = 20;
  sim->SetFaults(f);
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp, 20000));
  for (int i = 0; i < kEvents; ++i) {
    sim->AppendEvent(EventJson(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // records over 3 s, among the late replies
  }
  sim->ClearFaults();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= kEvents; }, 30000));
  ASSERT_TRUE(WaitRequests(0x80, 2));
  const auto events = Events(core.Snapshot());
  ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
}

INSTANTIATE_TEST_SUITE_P(Transports, LateReplies, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty),
                         [](const auto& i) { return Name(i.param); });

// A reply that missed its wait comes in during a later exchange, where nothing tells it from
// that exchange's own answer: here an event reply whose batch spans the index wrap, late by
// 300 ms into a burst read one record at a time (20 ms a reply). Its record, handed over
// again meanwhile, must not come twice, nor move the reading back.
class LateEventReply : public ThreadSim, public ::testing::WithParamInterface<Transport> {};

TEST_P(LateEventReply, IsNeverTakenForALaterOne) {
  constexpr int kEvents = 41;
  Json::Value s = Scenario(2, false, 0, 1);
  s["event_index_start"] = 63;
  s["event_index_wrap"] = 64;
  Open(GetParam(), s);
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  ctlsim::Faults f;
  f.command = 0x8D;
  f.count = 1;
  f.delayMs = 1300;
  sim->SetFaults(f);
  sim->AppendEvent(EventJson(0));
  ASSERT_TRUE(WaitRequests(0x8D, 1));  // its reply is on its way, late
  f.count = -1;
  f.delayMs = 20;
  sim->SetFaults(f);
  for (int i = 1; i < kEvents; ++i) sim->AppendEvent(EventJson(i));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= kEvents; }, 20000));
  sim->ClearFaults();
  ASSERT_TRUE(WaitRequests(0x81, 3));
  EXPECT_EQ(sim->EventCursor(), static_cast<size_t>(kEvents));
  const auto events = Events(core.Snapshot());
  ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
}

INSTANTIATE_TEST_SUITE_P(Transports, LateEventReply, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty),
                         [](const auto& i) { return Name(i.param); });

// 20 marked states and waiting events: the events first, then the states in batches of 16
// whose indexes the next request acknowledges; a new run starts with count 0.
TEST_F(ThreadTest, MarkedStatesInBatchesAfterEvents) {
  constexpr int kTcos = 20;
  Open(Transport::Udp, Scenario(kTcos, true, 3));
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_TCO_STATE) >= kTcos; }));
  ASSERT_TRUE(WaitRequests(0x80, 1));
  EXPECT_EQ(sim->MarkedCount(), 0u);
  const auto v = core.Snapshot();
  EXPECT_EQ(Count(v, MES_TCO_STATE), static_cast<size_t>(kTcos));
  std::set<int> ids;
  size_t lastEvent = 0, firstState = v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].mes == MES_PROTOCOL_RECORD && !IsConnectionRecord(v[i].rec)) lastEvent = i;
    if (v[i].mes != MES_TCO_STATE) continue;
    firstState = std::min(firstState, i);
    const TCOIntegralState& s = v[i].state.m_State;
    ids.insert(s.m_TCOId.ID);
    EXPECT_EQ(s.m_State, 257 + s.m_TCOId.ID - 1);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kTcos));
  EXPECT_EQ(Events(v).size(), 3u);
  EXPECT_LT(lastEvent, firstState);
  const auto batches = RequestsOf(*sim, 0x85, 8, 2);
  ASSERT_GE(batches.size(), 3u);
  auto count = [](const std::vector<uint8_t>& r) { return static_cast<int16_t>(r[3] | r[4] << 8); };
  EXPECT_EQ(count(batches[0]), 0);
  EXPECT_EQ(count(batches[1]), 16);
  EXPECT_EQ(count(batches[2]), 4);
}

// The controller of `scenario` spoils the two replies after the first state it reports;
// runs until `states` states are in and the idle requests have started again.
class StatesUnderFaults : public ThreadSim, public ::testing::WithParamInterface<EventCase> {
 protected:
  void RunUntilStates(int states, const Json::Value& scenario, QList<TcoStatus*>* tcos = nullptr) {
    Open(GetParam().transport, scenario, tcos);
    ctlsim::Faults f;
    f.count = 2;
    GetParam().fault(f);
    core.SetOnFirst(MES_TCO_STATE, [this, f] { sim->SetFaults(f); });
    Start();
    ASSERT_TRUE(core.WaitFor([states](const auto& v) { return Count(v, MES_TCO_STATE) >= static_cast<size_t>(states); }, 20000));
    ASSERT_TRUE(WaitRequests(0x80, 2));
  }
};

// The detectors with these numbers, to be polled one by one.
QList<TcoStatus*>* TcoList(std::initializer_list<uint16_t> ids) {
  auto* tcos = new QList<TcoStatus*>;
  for (uint16_t id : ids) {
    auto* t = new TcoStatus;
    t->m_State.m_TCOId = {4660, id};
    tcos->append(t);
  }
  return tcos;
}

using MarkedUnderFaults = StatesUnderFaults;

// Faults on the batch replies: every marked state still arrives, and only once.
TEST_P(MarkedUnderFaults, EveryStateOnce) {
  constexpr int kTcos = 60;
  RunUntilStates(kTcos, Scenario(kTcos, true, 0));
  if (HasFatalFailure()) return;
  EXPECT_EQ(sim->MarkedCount(), 0u);
  const auto v = core.Snapshot();
  std::multiset<int> ids;
  for (const Posted& p : v)
    if (p.mes == MES_TCO_STATE) ids.insert(p.state.m_State.m_TCOId.ID);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kTcos));
  for (int id = 1; id <= kTcos; ++id) EXPECT_EQ(ids.count(id), 1u) << id;
}

const EventCase kMarkedCases[] = {
    {"udp_drop", Transport::Udp, [](ctlsim::Faults& f) { f.drop = true; }},
    {"udp_wrong_crc", Transport::Udp, [](ctlsim::Faults& f) { f.wrongCrc = true; }},
    {"udp_truncate", Transport::Udp, [](ctlsim::Faults& f) { f.truncate = true; }},
    {"tcp_close", Transport::Tcp, [](ctlsim::Faults& f) { f.tcpClose = true; }},
    {"tcp_wrong_serial", Transport::Tcp, [](ctlsim::Faults& f) { f.wrongSerial = true; }},
};
INSTANTIATE_TEST_SUITE_P(Faults, MarkedUnderFaults, ::testing::ValuesIn(kMarkedCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Per-TCO polling: state 0 is an answer (asked once), a refusal is a failure, and three
// failures mark the TCO not existing, reported once with state 0.
TEST_F(ThreadTest, PollsEachTcoOnceAndGivesUpAfterThreeFailures) {
  Json::Value s = Scenario(2, false, 0);
  s["detectors"][1]["state"] = 0;
  Open(Transport::Udp, s, TcoList({1, 2, 99}));
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_TCO_STATE) >= 3; }));
  ASSERT_TRUE(WaitRequests(0x80, 2));
  const auto v = core.Snapshot();
  std::vector<std::pair<int, int>> states;
  for (const Posted& p : v)
    if (p.mes == MES_TCO_STATE) states.emplace_back(p.state.m_State.m_TCOId.ID, p.state.m_State.m_State);
  EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{1, 257}, {2, 0}, {99, 0}}));
  EXPECT_EQ(RequestsOf(*sim, 0x85, 3, 2).size(), 5u);  // 1 + 1 + 3
}

using PolledUnderFaults = StatesUnderFaults;

// Faults on the replies to the per-detector requests: every detector is still reported
// once, with its own state, and none is given up for two bad replies.
TEST_P(PolledUnderFaults, EveryDetectorOnceWithItsState) {
  constexpr int kTcos = 10;
  RunUntilStates(kTcos, Scenario(kTcos, false, 0), TcoList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  if (HasFatalFailure()) return;
  std::map<int, int> stateOf;
  size_t reports = 0;
  for (const Posted& p : core.Snapshot()) {
    if (p.mes != MES_TCO_STATE) continue;
    ++reports;
    stateOf[p.state.m_State.m_TCOId.ID] = p.state.m_State.m_State;
  }
  EXPECT_EQ(reports, static_cast<size_t>(kTcos));
  ASSERT_EQ(stateOf.size(), static_cast<size_t>(kTcos));
  for (int id = 1; id <= kTcos; ++id) EXPECT_EQ(stateOf[id], 257 + id - 1) << id;
}

const EventCase kPolledCases[] = {
    {"udp_drop", Transport::Udp, [](ctlsim::Faults& f) { f.drop = true; }},
    {"udp_wrong_crc", Transport::Udp, [](ctlsim::Faults& f) { f.wrongCrc = true; }},
    {"udp_stale", Transport::Udp, [](ctlsim::Faults& f) { f.staleLate = true; }},
    {"tcp_close", Transport::Tcp, [](ctlsim::Faults& f) { f.tcpClose = true; }},
    {"tcp_delay", Transport::Tcp, [](ctlsim::Faults& f) { f.delayMs = 1300; }},
    {"pty_garbage", Transport::Pty, [](ctlsim::Faults& f) { f.garbage = true; }},
};
INSTANTIATE_TEST_SUITE_P(Faults, PolledUnderFaults, ::testing::ValuesIn(kPolledCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ThreadTest, ClockSynchronisationMasterClockAndWrite) {
  Open(Transport::Udp, Scenario(1, false, 0));
  bcp->setTimeSynch(true);
  bcp->setTimeMaster(true);
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_MASTER_CLOCK) >= 1 && Count(v, MES_TIME_SYNC) >= 1; }));
  ASSERT_TRUE(WaitRequests(0x81, 2));
  auto v = core.Snapshot();
  EXPECT_EQ(Count(v, MES_MASTER_CLOCK), 1u);
  EXPECT_EQ(Count(v, MES_TIME_SYNC), 1u);
  const Posted& master = *std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_MASTER_CLOCK; });
  EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(master.l)), sim->ClockSeconds(), 3);

  constexpr uint32_t kNew = 500000000;
  bcp->SetNewTime(kNew);
  WaitUntil([&] { return sim->ClockSeconds() <= kNew + 100; });
  EXPECT_NEAR(sim->ClockSeconds(), kNew, 3);
  ASSERT_TRUE(WaitRequests(0x81, 2));
  EXPECT_EQ(RequestsOf(*sim, 0x89, 3, 1).size(), 1u);  // written once

  bcp->setTimeMaster(true);  // a new period at once
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_MASTER_CLOCK) >= 2 && Count(v, MES_TIME_SYNC) >= 2; }));
}

TEST_F(ThreadTest, QueuedWorkOnePerStepWithResults) {
  Open(Transport::Udp, Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  auto action = [](uint16_t act) {
    auto* c = new DoAcitonCmd{};
    c->HWObjectType = 1;
    c->mSerialNumber = 4660;
    const TCOID id{4660, 1};
    std::memcpy(c->HWObjectID, &id, sizeof(id));
    c->actId = act;
    c->userId = 5;
    c->bCheckRights = 1;
    return c;
  };
  std::unique_ptr<DoAcitonCmd> ok(action(0x0101));
  auto packet = std::make_unique<BcpConfigurePacket>();
  bcp->PutToQue(Work(MES_RELOAD_CONFIG, nullptr));
  bcp->PutToQue(Work(MES_DO_ACTION, ok.get()));
  bcp->PutToQue(Work(MES_CONFIG_PACKET, packet.get()));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_CONFIG_PACKET_DONE) >= 1; }));
  auto v = core.Snapshot();
  auto done = std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_ACTION_DONE; });
  ASSERT_NE(done, v.end());
  EXPECT_EQ(done->w, reinterpret_cast<long>(ok.get()));
  EXPECT_EQ(done->l, 0);
  EXPECT_EQ(ok->pRetCode, RC_OK);
  EXPECT_EQ(sim->LastAction().action, 0x0101);
  const auto upload = std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_CONFIG_PACKET_DONE; });
  EXPECT_EQ(upload->w, reinterpret_cast<long>(packet.get()));
  EXPECT_LT(done - v.begin(), upload - v.begin());
  const auto loaded = std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_CONFIG_LOADED; });
  ASSERT_NE(loaded, v.end());  // the reload, queued first, ran first
  EXPECT_LT(loaded - v.begin(), done - v.begin());
  EXPECT_EQ(bcp->GetZonesCnt(), 1);
  EXPECT_EQ(bcp->GetTcoCnt(), 2);

  // The controller refuses: its code comes back.
  sim->SetActionReturnCode(RC_NOTRIGHTS);
  std::unique_ptr<DoAcitonCmd> refused(action(0x0102));
  bcp->PutToQue(Work(MES_DO_ACTION, refused.get()));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_ACTION_DONE) >= 2; }));
  EXPECT_EQ(refused->pRetCode, RC_NOTRIGHTS);

  // No answer at all: reported as a link failure, never as success.
  ctlsim::Faults f;
  f.drop = true;
  sim->SetFaults(f);
  std::unique_ptr<DoAcitonCmd> lost(action(0x0103));
  bcp->PutToQue(Work(MES_DO_ACTION, lost.get()));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_ACTION_DONE) >= 3; }));
  sim->ClearFaults();
  v = core.Snapshot();
  const Posted& last = *std::find_if(v.rbegin(), v.rend(), [](const Posted& p) { return p.mes == MES_ACTION_DONE; });
  EXPECT_EQ(last.w, reinterpret_cast<long>(lost.get()));
  EXPECT_EQ(last.l, 1);
  EXPECT_NE(lost->pRetCode, RC_OK);
  EXPECT_TRUE(bcp->isEmpty());
}

// The core hands over a new list: the thread takes it and polls its TCOs.
TEST_F(ThreadTest, NewStatusListIsPolled) {
  Open(Transport::Tcp, Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor(kOneUp));
  auto* list = new QList<TcoStatus*>;
  list->append(new TcoStatus);
  list->back()->m_State.m_TCOId = {4660, 2};
  bcp->PutToQue(Work(MES_STATUS_LIST, list));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_TCO_STATE) >= 1; }));
  const auto v = core.Snapshot();
  const Posted& st = *std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_TCO_STATE; });
  EXPECT_EQ(st.state.m_State.m_TCOId.ID, 2);
  EXPECT_EQ(st.state.m_State.m_State, 258);
}

// Stand-in controllers that repeat themselves: the thread must not loop on them.
class RepeatingController : public ThreadSim {
 protected:
  void Open(linktest::Handler h) {
    peer = std::make_unique<linktest::UdpPeer>(std::move(h));
    bcp = std::make_unique<CBcp>(4660, "127.0.0.1", "255.0.0.0", "0.0.0.0", peer->Port(), udp, 2000, nullptr, nullptr);
    ASSERT_TRUE(bcp->InitBcp("LAN", false));
    bcp->SetIdleSleepMs(20);
    bcp->setRequestEnable(true);
    core.Attach(*bcp);
    Start();
  }
  void TearDown() override {
    bcp.reset();
    peer.reset();
  }
  std::vector<linktest::Bytes> RequestsOf(uint8_t cmd) {
    std::vector<linktest::Bytes> out;
    for (const auto& r : peer->Received())
      if (!r.empty() && r[0] == cmd) out.push_back(r);
    return out;
  }
  bool WaitPeerRequests(uint8_t cmd, size_t n) {
    return WaitUntil([&] { return RequestsOf(cmd).size() >= n; }, 10000);
  }
  static void Put16(linktest::Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static linktest::Plan Idle(const linktest::Bytes& req, uint32_t stateWord) {
    linktest::Bytes tail;
    if (req[0] == 0x80) tail = {4, 6, 2, 1};
    return linktest::Answer(linktest::ReplyFrame(4660, linktest::ReplyData(req[0], stateWord, 0, tail)));
  }
  std::unique_ptr<linktest::UdpPeer> peer;
};

// A batch that comes back unchanged after it was acknowledged ends the step.
TEST_F(RepeatingController, MarkedBatchThatDoesNotAdvanceEndsTheStep) {
  Open([](const linktest::Bytes& req) {
    if (req.size() < 3 || req[0] != 0x85 || req[2] != 8) return Idle(req, 0x04);
    linktest::Bytes tail = {2, 8};
    Put16(tail, 2);
    for (int k = 0; k < kStateBatchSize; ++k) {
      const bool used = k < 2;
      for (uint16_t v : {uint16_t(used ? 4660 : 0), uint16_t(used ? k + 1 : 0), uint16_t(used ? 257 : 0), uint16_t(0), uint16_t(0)})
        Put16(tail, v);
      Put16(tail, used ? static_cast<uint16_t>(7 + k) : 0xFFFF);
    }
    return linktest::Answer(linktest::ReplyFrame(4660, linktest::ReplyData(0x85, 0x04, 0, tail)));
  });
  ASSERT_TRUE(WaitPeerRequests(0x85, 6));
  const auto batches = RequestsOf(0x85);
  for (size_t i = 0; i + 1 < batches.size(); ++i) EXPECT_EQ(batches[i].at(3), i % 2 ? 2 : 0) << i;
}

// An event reply with one record stamped `time` that continues at `next`, or a refusal with
// `retCode` and no record.
linktest::Plan EventReply(uint16_t next, uint32_t time, uint16_t retCode = 0) {
  linktest::Bytes tail;
  tail.push_back(static_cast<uint8_t>(next));
  tail.push_back(static_cast<uint8_t>(next >> 8));
  tail.push_back(retCode ? 0 : 1);
  const linktest::Bytes record = {static_cast<uint8_t>(time), static_cast<uint8_t>(time >> 8), static_cast<uint8_t>(time >> 16),
                                  static_cast<uint8_t>(time >> 24), 2, 0x34, 0x12, 1, 0, 2, 1, 0, 0, 0, 0, 0};
  if (!retCode) tail.insert(tail.end(), record.begin(), record.end());
  return linktest::Answer(linktest::ReplyFrame(4660, linktest::ReplyData(0x8D, 0x08, retCode, tail)));
}

// Asks of 0x8D in order, each with the number of other requests sent since the previous one.
std::vector<std::pair<int, int>> EventAsks(const std::vector<linktest::Bytes>& received) {
  std::vector<std::pair<int, int>> out;
  int others = 0;
  for (const auto& r : received) {
    if (r.empty() || r[0] != 0x8D) {
      ++others;
      continue;
    }
    out.emplace_back(static_cast<int16_t>(r.at(1) | r.at(2) << 8), others);
    others = 0;
  }
  return out;
}

// An event cursor that does not move on: the record is handed over once; the step that gets
// it again fails and the next one starts over from the idle request and index -1, whose
// reply (the same batch) is known as delivered.
TEST_F(RepeatingController, EventCursorThatRepeatsDeliversOnce) {
  Open([](const linktest::Bytes& req) { return req[0] != 0x8D ? Idle(req, 0x08) : EventReply(5, 0x32302010); });
  ASSERT_TRUE(WaitPeerRequests(0x8D, 7));
  const auto asks = EventAsks(peer->Received());
  for (size_t i = 0; i + 1 < asks.size(); ++i) {
    EXPECT_EQ(asks[i].first, i % 2 ? 5 : -1) << i;
    if (i % 2 == 0 && i > 0) {
      EXPECT_GE(asks[i].second, 1) << "idle request before starting over, " << i;
    }
  }
  EXPECT_EQ(Events(core.Snapshot()).size(), 1u);
}

// A controller that refuses every index but -1 (its numbering started again): reading
// resumes from -1 at once instead of asking the refused index for ever.
TEST_F(RepeatingController, RefusedIndexStartsOverAndReadingGoesOn) {
  auto time = std::make_shared<std::atomic<uint32_t>>(850640400);  // the peer outlives this body
  Open([time](const linktest::Bytes& req) {
    if (req[0] != 0x8D) return Idle(req, 0x08);
    const int16_t index = static_cast<int16_t>(req.at(1) | req.at(2) << 8);
    return index < 0 ? EventReply(7, (*time)++) : EventReply(0xFFFF, 0, 24);
  });
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Events(v).size() >= 3; }));
  const auto events = Events(core.Snapshot());
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].Time, 850640400u + i) << i;
  const auto asks = EventAsks(peer->Received());
  for (size_t i = 0; i + 1 < asks.size(); ++i) EXPECT_EQ(asks[i].first, i % 2 ? 7 : -1) << i;
}

}  // namespace
