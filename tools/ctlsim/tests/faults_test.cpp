// Each fault switch, seen from the computer's side of every link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "eventwait.h"
#include "reply_shaper.h"
#include "requests.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

using FaultsOn = SimOnTransport;

// Uses the short wait where no good reply is expected, and the long wait where one must arrive.
constexpr int kShortWaitMs = 300;
constexpr int kLongWaitMs = 2000;

// Faults whose effect shows in the assembled reply: the result the computer sees.
struct SpoiltCase {
  const char* name;
  Faults faults;
  // The code that Receive must return for the spoilt reply.
  int result;
};

// Makes gtest print the case's name instead of its raw bytes.
void PrintTo(const SpoiltCase& c, std::ostream* os) { *os << c.name; }

// Builds a Faults from a capture-free lambda that turns on one switch, so each table row can be a
// single expression.
Faults Make(void (*set)(Faults&)) {
  Faults f;
  set(f);
  return f;
}

// A simulator on the case's link with the case's faults on, and a client of it.
template <class Case>
class FaultCase : public ::testing::TestWithParam<std::tuple<Transport, Case>> {
 protected:
  // The faults are switched on only after the client has connected and reports ok.
  void SetUp() override {
    ASSERT_TRUE(StartOn(sim, Link()));
    client = std::make_unique<TestClient>(Link(), sim);
    ASSERT_TRUE(client->ok());
    sim.SetFaults(Param().faults);
  }
  Transport Link() const { return std::get<0>(this->GetParam()); }
  const Case& Param() const { return std::get<1>(this->GetParam()); }

  Simulator sim{BasicScenario()};
  std::unique_ptr<TestClient> client;
};

class SpoiltReplies : public FaultCase<SpoiltCase> {};

// ClearFaults and Discard drop whatever the spoilt reply left behind, so the second exchange is
// judged on its own.
TEST_P(SpoiltReplies, Case) {
  Bytes frame;
  ASSERT_TRUE(client->Send(ReqVersion()));
  EXPECT_EQ(client->Receive(kShortWaitMs, &frame), Param().result);
  sim.ClearFaults();
  client->Discard();
  ASSERT_TRUE(client->Send(ReqStateWord()));
  EXPECT_EQ(client->Receive(kLongWaitMs, &frame), 0) << "clean again after ClearFaults";
}

// Each row turns on one switch. Drop gives no reply at all, while echo and noise give bytes that
// never make up a whole reply.
const SpoiltCase kSpoilt[] = {
    {"WrongCrc", Make([](Faults& f) { f.wrongCrc = true; }), kCrcMismatch},
    {"WrongSerial", Make([](Faults& f) { f.wrongSerial = true; }), kAddressMismatch},
    {"Truncate", Make([](Faults& f) { f.truncate = true; }), kIncomplete},
    {"Drop", Make([](Faults& f) { f.drop = true; }), kNoReply},
    {"Echo", Make([](Faults& f) { f.echo = true; }), kIncomplete},
    {"NoiseOnly", Make([](Faults& f) { f.noiseOnly = true; }), kIncomplete},
};

INSTANTIATE_TEST_SUITE_P(AllLinks, SpoiltReplies,
                         ::testing::Combine(::testing::Values(Transport::kUdp, Transport::kTcp, Transport::kPty),
                                            ::testing::ValuesIn(kSpoilt)),
                         [](const auto& info) {
                           // The test name joins the transport's name with the case name.
                           return TransportName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// Faults that still let a whole frame through: the command it names, and what else the
// computer sees of it.
struct WholeCase {
  const char* name;
  Faults faults;
  // The command byte sits 4 bytes past the header, so for WrongEcho it is 0x81 although the
  // request was 0x80.
  uint8_t command;            // in the reply frame
  bool noiseFirst;            // the noise came before the frame
  size_t udpDatagrams;        // over UDP, in this many datagrams (0: not looked at)
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class WholeReplies : public FaultCase<WholeCase> {};

TEST_P(WholeReplies, Case) {
  const WholeCase& c = Param();
  Bytes frame, raw;
  ASSERT_TRUE(client->Send(ReqVersion()));
  // raw keeps every byte as received, including noise, while frame is just the assembled frame.
  ASSERT_EQ(client->Receive(kLongWaitMs, &frame, &raw), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], c.command);
  if (c.noiseFirst) {
    ASSERT_GT(raw.size(), kNoise.size());
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + kNoise.size()), kNoise);
  }
  if (c.udpDatagrams > 0 && Link() == Transport::kUdp) {
    EXPECT_EQ(client->Datagrams(), c.udpDatagrams);
  }
}

const WholeCase kWhole[] = {
    {"WrongEcho", Make([](Faults& f) { f.wrongEcho = true; }), 0x81, false, 0},
    {"GarbageBeforeTheFrame", Make([](Faults& f) { f.garbage = true; }), 0x80, true, 0},
    {"SplitReply", Make([](Faults& f) { f.split = true; }), 0x80, false, 2},
};

INSTANTIATE_TEST_SUITE_P(AllLinks, WholeReplies,
                         ::testing::Combine(::testing::Values(Transport::kUdp, Transport::kTcp, Transport::kPty),
                                            ::testing::ValuesIn(kWhole)),
                         [](const auto& info) {
                           return TransportName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// The 400 ms delay outlasts the 50 ms receive. While the reply is held it counts as one piece
// waiting, and once it has been delivered the count is back to 0.
TEST_P(FaultsOn, DelayedReply) {
  Faults f;
  f.delayMs = 400;
  sim_->SetFaults(f);
  Bytes frame;
  ASSERT_TRUE(client_->Send(ReqVersion()));
  EXPECT_EQ(client_->Receive(50, &frame), kNoReply);
  EXPECT_TRUE(WaitUntil([&] { return sim_->PiecesWaiting() == 1; })) << "held for its delay";
  EXPECT_EQ(client_->Receive(kLongWaitMs, &frame), 0);
  EXPECT_EQ(sim_->PiecesWaiting(), 0u);
}

// The 250 ms gap is longer than the 100 ms wait, so only the first piece arrives in time. The
// trailing noise stays in the stream, and the next clean exchange must read past it.
TEST_P(FaultsOn, SplitWithLongGapAndTrailingNoise) {
  Faults f;
  f.split = true;
  f.splitGapMs = 250;
  f.trailing = true;
  sim_->SetFaults(f);
  Bytes frame;
  ASSERT_TRUE(client_->Send(ReqVersion()));
  EXPECT_EQ(client_->Receive(100, &frame), kIncomplete) << "only the first piece within the gap";
  ASSERT_EQ(client_->Receive(kLongWaitMs, &frame), 0);
  sim_->ClearFaults();
  ASSERT_TRUE(client_->Send(ReqStateWord()));
  ASSERT_EQ(client_->Receive(kLongWaitMs, &frame), 0) << "the noise left over is skipped";
  EXPECT_EQ(frame[kHeaderSize + 4], 0x81);
}

// The held reply answers the previous request once the next one has been sent.
TEST_P(FaultsOn, StaleLateReply) {
  // count 1 holds only the first reply, and it is let out once the second request arrives, so both
  // replies then come in order.
  Faults f;
  f.staleLate = true;
  f.count = 1;
  sim_->SetFaults(f);
  Bytes frame;
  ASSERT_TRUE(client_->Send(ReqVersion()));
  EXPECT_EQ(client_->Receive(kShortWaitMs, &frame), kNoReply);
  ASSERT_TRUE(client_->Send(ReqStateWord()));
  ASSERT_EQ(client_->Receive(kLongWaitMs, &frame), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], 0x80) << "the late reply comes first";
  ASSERT_EQ(client_->Receive(kLongWaitMs, &frame), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], 0x81);
}

// count 2 spoils the first two replies only, so the third is clean.
TEST_P(FaultsOn, CountLimitsTheFault) {
  Faults f;
  f.wrongCrc = true;
  f.count = 2;
  sim_->SetFaults(f);
  Bytes frame;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(client_->Send(ReqStateWord()));
    EXPECT_EQ(client_->Receive(kLongWaitMs, &frame), kCrcMismatch);
  }
  ASSERT_TRUE(client_->Send(ReqStateWord()));
  EXPECT_EQ(client_->Receive(kLongWaitMs, &frame), 0);
}

// An echoing line sends the request back as it came.
TEST_P(FaultsOn, EchoSendsTheRequestBack) {
  // The raw bytes equal the request frame as built with RequestFrame.
  sim_->SetFaults(Make([](Faults& f) { f.echo = true; }));
  Bytes frame, raw;
  ASSERT_TRUE(client_->Send(ReqVersion()));
  client_->Receive(kShortWaitMs, &frame, &raw);
  EXPECT_EQ(raw, RequestFrame(kSerial, ReqVersion()));
}

// A refusal carries the code and no payload, and the controller does not act on the
// request: a refused event request acknowledges nothing.
TEST_P(FaultsOn, RefusedRequestIsNotActedOn) {
  // The refusal is limited to command 0x8D with code 51. The refused reply is 10 bytes with index
  // -1 and a count of 0, and bit 0x08 stays set because the cursor does not move. Once the faults
  // are cleared, the same request acknowledges the five records.
  Bytes r = client_->Exchange(ReqEvents(-1));
  ASSERT_EQ(r.size(), 10u + 5 * 16);
  Faults f;
  f.returnCode = 51;
  f.command = 0x8D;
  sim_->SetFaults(f);
  r = client_->Exchange(ReqEvents(5));
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(RetCode(r), 51);
  EXPECT_EQ(S16(r, 7), -1);
  EXPECT_EQ(r[9], 0);
  EXPECT_TRUE(U32(r, 0) & 0x08);
  EXPECT_EQ(sim_->EventCursor(), 0u);
  r = client_->Exchange(ReqStateWord());
  EXPECT_EQ(RetCode(r), 0) << "other commands are answered";
  sim_->ClearFaults();
  r = client_->Exchange(ReqEvents(5));
  EXPECT_EQ(RetCode(r), 31);
  EXPECT_EQ(sim_->EventCursor(), 5u);
}

// Only TCP has a connection to close. Over the other links the request simply goes unanswered, and
// it is counted either way.
TEST_P(FaultsOn, TcpClose) {
  sim_->SetFaults(Make([](Faults& f) { f.tcpClose = true; }));
  ASSERT_TRUE(client_->Send(ReqVersion()));
  if (GetParam() == Transport::kTcp) {
    EXPECT_TRUE(client_->PeerClosed(kLongWaitMs));
  } else {
    Bytes frame;
    EXPECT_EQ(client_->Receive(kShortWaitMs, &frame), kNoReply);
  }
  EXPECT_EQ(sim_->RequestCount(0x80), 1u);
}

// The reply leaves from another port of the simulator's address.
TEST(OtherPortFault, UdpReplyComesFromAnotherPort) {
  // Uses a plain socket rather than TestClient so the reply's source port can be read. The
  // 2-second receive timeout keeps the test from hanging if no reply comes.
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartUdp());
  Faults f;
  f.otherPort = true;
  sim.SetFaults(f);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  const timeval wait{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(sim.UdpPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const Bytes request = EncodeFrame(kRequestStart0, kRequestStart1, kSerial, ReqVersion());
  ASSERT_EQ(sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
            static_cast<ssize_t>(request.size()));
  uint8_t buf[600];
  sockaddr_in from{};
  socklen_t len = sizeof(from);
  const ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
  close(fd);
  // The reply must be longer than the frame overhead, start with the reply start byte and come
  // from loopback, but from a port other than the one the request went to.
  ASSERT_GT(n, static_cast<ssize_t>(kFrameOverhead));
  EXPECT_EQ(buf[0], kReplyStart0);
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_NE(ntohs(from.sin_port), sim.UdpPort());
}

// A share of the replies is spoilt, the others go out.
TEST(PercentFault, SpoilsOnlyItsShare) {
  // Dropping 40% of 200 requests leaves about 120 replies, and the bounds allow anything above 90
  // and below 150. All requests must be processed before the replies are counted. Counting stops
  // at the first short wait that brings nothing.
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartUdp());
  Faults f;
  f.drop = true;
  f.percent = 40;
  sim.SetFaults(f);
  TestClient client(Transport::kUdp, sim);
  ASSERT_TRUE(client.ok());
  constexpr size_t kRequests = 200;
  for (size_t i = 0; i < kRequests; ++i) ASSERT_TRUE(client.Send(ReqStateWord()));
  WaitUntil([&] { return sim.TotalRequests() >= kRequests; });
  ASSERT_EQ(sim.TotalRequests(), kRequests);
  size_t replies = 0;
  Bytes frame;
  while (client.Receive(kShortWaitMs, &frame) == 0) ++replies;
  EXPECT_GT(replies, kRequests * 45 / 100);
  EXPECT_LT(replies, kRequests * 75 / 100);
}

// A fault kept to one command spoils only replies to it, and only those count.
TEST(CommandFault, SpoilsOnlyThatCommand) {
  // The state word request is not command 0x80, so it is answered and does not use up the count.
  // The first version request takes the single drop, and the second one is answered.
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartUdp());
  Faults f;
  f.drop = true;
  f.count = 1;
  f.command = 0x80;
  sim.SetFaults(f);
  TestClient client(Transport::kUdp, sim);
  ASSERT_TRUE(client.ok());
  Bytes frame;
  const Bytes sent[] = {ReqStateWord(), ReqVersion(), ReqVersion()};
  const bool answered[] = {true, false, true};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Send(sent[i]));
    EXPECT_EQ(client.Receive(kShortWaitMs, &frame) == 0, answered[i]) << i;
  }
}

// Runs the fault tests that use the fixture over UDP, TCP and the pseudo-terminal.
INSTANTIATE_TEST_SUITE_P(AllLinks, FaultsOn, ::testing::Values(Transport::kUdp, Transport::kTcp, Transport::kPty),
                         ParamName);

}  // namespace
}  // namespace ctlsim::test
