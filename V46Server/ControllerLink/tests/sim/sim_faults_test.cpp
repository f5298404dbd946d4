// The simulator's fault switches on each transport: the results, counters and link-error
// messages of the exchange, and a clean exchange right after it.
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "eventwait.h"
#include "packedvalue.h"
#include "simlink.h"

using namespace simtest;

namespace {
constexpr int kAny = 0x7FFFFFFF;  // frame result not looked at (no reply)
constexpr int OK = 0, NO = TARSK_NO_REPLY, ADDR = TARSK_ERR_ADDRESS, CRC = TARSK_ERR_CRC, INC = TARSK_ERR_INCOMPLETE;

struct Outcome {
  int rc;       // of the exchange
  int frameRc;  // of the frame checks on what it returned
};
struct FaultCase {
  const char* name;
  ctlsim::Faults faults;
  Outcome udp, tcp, pty;
};

ctlsim::Faults Once(void (*set)(ctlsim::Faults&)) {
  ctlsim::Faults f;
  f.count = 1;
  set(f);
  return f;
}

// Only a valid frame of the controller makes an exchange, on every link: UDP checks the one
// datagram, TCP waits for a whole frame and checks it, the serial line assembles and checks it
// as the bytes come.
const FaultCase kCases[] = {
    {"drop", Once([](ctlsim::Faults& f) { f.drop = true; }), {NO, kAny}, {NO, kAny}, {INC, kAny}},
    {"delay", Once([](ctlsim::Faults& f) { f.delayMs = 300; }), {OK, OK}, {OK, OK}, {OK, OK}},
    {"split", Once([](ctlsim::Faults& f) { f.split = true; }), {INC, kAny}, {OK, OK}, {OK, OK}},
    {"garbage", Once([](ctlsim::Faults& f) { f.garbage = true; }), {OK, OK}, {OK, OK}, {OK, OK}},
    {"wrong crc", Once([](ctlsim::Faults& f) { f.wrongCrc = true; }), {CRC, kAny}, {CRC, kAny}, {CRC, kAny}},
    {"wrong serial", Once([](ctlsim::Faults& f) { f.wrongSerial = true; }), {ADDR, kAny}, {ADDR, kAny}, {ADDR, kAny}},
    {"wrong echo", Once([](ctlsim::Faults& f) { f.wrongEcho = true; }), {NO, kAny}, {NO, kAny}, {INC, kAny}},
    {"truncated", Once([](ctlsim::Faults& f) { f.truncate = true; }), {INC, kAny}, {NO, kAny}, {INC, kAny}},
    {"echo", Once([](ctlsim::Faults& f) { f.echo = true; }), {INC, kAny}, {NO, kAny}, {INC, kAny}},
    {"noise only", Once([](ctlsim::Faults& f) { f.noiseOnly = true; }), {INC, kAny}, {NO, kAny}, {INC, kAny}},
    {"stale late", Once([](ctlsim::Faults& f) { f.staleLate = true; }), {NO, kAny}, {NO, kAny}, {INC, kAny}},
    {"tcp close", Once([](ctlsim::Faults& f) { f.tcpClose = true; }), {NO, kAny}, {NO, kAny}, {INC, kAny}},
};
}  // namespace

using SimFaults = SimLink;

TEST_P(SimFaults, ResultsCountersAndRecovery) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome want = GetParam() == Transport::Udp ? c.udp : GetParam() == Transport::Tcp ? c.tcp : c.pty;
    const uint32_t requests = bcp->Exchanges().requests, errorsBefore = bcp->Exchanges().errors;
    const size_t messages = errors->codes.size();
    bcp->ClearErrorsInRow();  // as the reply validation of the last good reply does
    bcp->SetConnected(0);     // one attempt per exchange

    sim->SetFaults(c.faults);
    const Reply r = Send(CMD_GetVersion());
    EXPECT_EQ(V(r.rc), V(want.rc));
    if (want.frameRc != kAny) {
      EXPECT_EQ(V(r.frameRc), V(want.frameRc));
    }
    if (r.rc == 0 && r.frameRc == 0) {
      EXPECT_EQ(V(r.As<RESP_GetVersion>()->Check()), 0);
      EXPECT_EQ(V(r.As<RESP_GetVersion>()->m_TarskMinor), 6);
    }
    EXPECT_EQ(V(bcp->Exchanges().requests - requests), V(want.rc == 0 ? 1u : 0u));
    EXPECT_EQ(V(bcp->Exchanges().errors - errorsBefore), V(want.rc == 0 ? 0u : 1u));
    EXPECT_EQ(V(bcp->ErrorsInRow()), V(want.rc == 0 ? 0u : 1u));
    const bool linkError = GetParam() == Transport::Udp && want.rc != 0;
    ASSERT_EQ(V(errors->codes.size() - messages), linkError ? 1u : 0u);
    if (linkError) {
      EXPECT_EQ(V(errors->codes.back()), 3);
    }
    if (GetParam() == Transport::Tcp && c.faults.tcpClose) {
      EXPECT_TRUE(V(bcp->TcpSocketFailed()));
    }

    // The next exchange, of another command, gets its own answer, not a late one.
    const Reply next = Send(CMD_GetStateWord());
    ASSERT_EQ(V(next.rc), 0);
    ASSERT_EQ(V(next.frameRc), 0);
    EXPECT_EQ(V(next.As<RESP_Base>()->Check(0x81)), 0);
    EXPECT_EQ(V(bcp->GetConnected()), 1u);
    // The second piece of a split reply arrives, to be drained by the next exchange.
    ASSERT_TRUE(WaitUntil([&] { return sim->PiecesWaiting() == 0; }));
  }
}

TEST_P(SimFaults, AnAnswerAfterTheWaitIsNotTakenForTheNextSameRequest) {
  // The controller answers the clock request after the link gave up. The next clock request
  // must get the clock as it is then, not the late answer waiting in the socket.
  constexpr uint32_t kBefore = 1000, kAfter = 50000000;
  bcp->SetConnected(0);  // one attempt per exchange
  sim->SetClockSeconds(kBefore);
  ctlsim::Faults f;
  f.count = 1;
  f.delayMs = 1300;  // past every link's one-second wait
  sim->SetFaults(f);
  EXPECT_NE(V(Send(CMD_GetClock()).rc), 0);
  ASSERT_TRUE(WaitUntil([&] { return sim->PiecesWaiting() == 0; }));  // the late answer is in
  sim->SetClockSeconds(kAfter);
  for (int i = 0; i < 2; ++i) {  // and the link does not lag one answer behind from then on
    const Reply r = Send(CMD_GetClock());
    ASSERT_EQ(V(r.rc), 0);
    ASSERT_EQ(V(r.frameRc), 0);
    EXPECT_GE(V(r.As<RESP_GetClock>()->m_PackedTime), kAfter);
    EXPECT_LE(V(r.As<RESP_GetClock>()->m_PackedTime), kAfter + 2);
  }
}

TEST_P(SimFaults, StopEndsAnExchangeWithASilentController) {
  // The link's waits look at the run flag: a stop is seen within a slice, not after the
  // three one-second attempts of a connected controller.
  ctlsim::Faults f;
  f.drop = true;
  sim->SetFaults(f);
  bcp->SetConnected(1);
  std::atomic<qint64> took{-1};
  const size_t asked = sim->TotalRequests();
  std::thread stopper([&] {
    WaitUntil([&] { return sim->TotalRequests() > asked; });  // the exchange waits for its reply
    bcp->StopLink();
  });
  QElapsedTimer t;
  t.start();
  Send(CMD_GetVersion());
  took = t.elapsed();
  stopper.join();
  EXPECT_LT(V(took.load()), 1000);
}

INSTANTIATE_TEST_SUITE_P(Transports, SimFaults, ::testing::Values(Transport::Udp, Transport::Tcp, Transport::Pty), ParamName);
