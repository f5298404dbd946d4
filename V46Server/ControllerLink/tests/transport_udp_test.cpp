// UDP transport against a test-local peer on loopback.
#include <gtest/gtest.h>

#include "packedvalue.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <poll.h>

#include "eventwait.h"
#include "linkpeer.h"
#include "qslog.h"

using namespace linktest;

namespace {
constexpr uint16_t kSerial = 0x1234;

// Answers each request with a reply frame that echoes its first byte, with state word 0 and
// payload 1, 2, 3, 4.
Handler VersionReplies() {
  return [](const Bytes& req) { return Answer(ReplyFrame(kSerial, ReplyData(req[0], 0, 0, {1, 2, 3, 4}))); };
}
// An empty plan sends nothing back, so every exchange waits until it runs out of time.
Handler Silent() {
  return [](const Bytes&) { return Plan{}; };
}


// Gathers every message that Collect receives, once HexTraceOfBothDirections makes Collect the
// logger's destination.
QStringList gLines;
void Collect(const QString& message, QsLogging::Level) { gLines << message; }
}  // namespace

class UdpLink : public ::testing::Test {
 protected:
  // The error collector is attached only after the socket exists. Its `codes` then holds the error
  // codes the link posts during the test.
  void Open(Handler h) {
    peer = std::make_unique<UdpPeer>(std::move(h));
    bcp = std::make_unique<TestBcp>(kSerial, "127.0.0.1", peer->Port(), udp);
    ASSERT_TRUE(V(bcp->InitBcp("LAN", false)));
    ASSERT_NE(V(bcp->UdpSocket()), nullptr);
    errors = std::make_unique<LinkErrors>(*bcp);
  }
  std::unique_ptr<UdpPeer> peer;
  std::unique_ptr<TestBcp> bcp;
  std::unique_ptr<LinkErrors> errors;
};

TEST_F(UdpLink, ExchangeCountsAndConnects) {
  Open(VersionReplies());
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), ReplyFrame(kSerial, ReplyData(0x80, 0, 0, {1, 2, 3, 4})));
  EXPECT_EQ(V(peer->Received().at(0)), Bytes{0x80});
  EXPECT_EQ(V(bcp->Exchanges().requests), 1u);
  EXPECT_EQ(V(bcp->Exchanges().errors), 0u);
  EXPECT_EQ(V(bcp->GetConnected()), 1u);
  EXPECT_TRUE(V(errors->codes.empty()));
}

// The unconnected link sends one request, and the connected link sends three more, for 4 in total.
// Each failed exchange posts code 3. `requests` stays 0 because only successful exchanges count
// there.
TEST_F(UdpLink, SilentControllerCostsOneAttemptOrThreeWhenConnected) {
  Open(Silent());
  EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_EQ(V(peer->Requests()), 1u);
  bcp->SetConnected(1);
  EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_EQ(V(peer->Requests()), 4u);
  EXPECT_EQ(V(errors->codes), (std::vector<long>{3, 3}));
  EXPECT_EQ(V(bcp->Exchanges().errors), 2u);
  EXPECT_EQ(V(bcp->ErrorsInRow()), 2u);
  EXPECT_EQ(V(bcp->Exchanges().requests), 0u);
}

// The host name cannot be resolved, yet InitBcp still succeeds. The failure shows up at sending
// time as code 4, where silence posts code 3.
TEST_F(UdpLink, SendFailurePostsCode4) {
  peer = std::make_unique<UdpPeer>(Silent());
  bcp = std::make_unique<TestBcp>(kSerial, "not-an-address", 5000, udp);
  ASSERT_TRUE(V(bcp->InitBcp("LAN", false)));
  errors = std::make_unique<LinkErrors>(*bcp);
  EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_EQ(V(errors->codes), std::vector<long>{4});
}

// The expected state word 0x30 comes from the first call, since n++ yields 0. That value shows
// four datagrams were passed over: the one from another address (0x11), the late one for command
// 0x81 (0x22), and the stale one sent before the request (0x44).
TEST_F(UdpLink, OnlyTheControllersFreshMatchingDatagramIsTheReply) {
  UdpPeer stranger(Silent(), INADDR_LOOPBACK + 1);
  std::atomic<int> n{0};
  Open([&](const Bytes& req) {
    // A datagram from another address first, then a late answer to another command, then the reply.
    stranger.SendTo(bcp->UdpSocket()->localPort(), ReplyFrame(kSerial, ReplyData(req[0], 0x11)));
    Plan p;
    p.chunks.push_back({ReplyFrame(kSerial, ReplyData(0x81, 0x22)), 0});
    p.chunks.push_back({ReplyFrame(kSerial, ReplyData(req[0], static_cast<uint32_t>(0x30 + n++))), 5});
    return p;
  });
  // A stale datagram already waiting before the request is sent.
  peer->SendTo(bcp->UdpSocket()->localPort(), ReplyFrame(kSerial, ReplyData(0x80, 0x44)));
  // The test waits up to 5000 ms until the stale datagram can be read. This makes sure it is
  // already queued when Ask starts.
  pollfd waiting{static_cast<int>(bcp->UdpSocket()->socketDescriptor()), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), ReplyFrame(kSerial, ReplyData(0x80, 0x30)));
}

// Controllers and address translation may answer from another port of the controller's
// address: that is the reply.
TEST_F(UdpLink, ReplyFromAnotherPortOfTheControllerIsTaken) {
  // A second peer on the same loopback address but on its own port. Only this peer answers,
  // because the handler's plan is empty.
  UdpPeer otherPort(Silent());
  Open([&](const Bytes& req) {
    otherPort.SendTo(bcp->UdpSocket()->localPort(), ReplyFrame(kSerial, ReplyData(req[0], 0x55)));
    return Plan{};
  });
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), ReplyFrame(kSerial, ReplyData(0x80, 0x55)));
  EXPECT_TRUE(V(errors->codes.empty()));
}

// A reply whose echo never matches the command fails in the same way as silence, with code 3.
TEST_F(UdpLink, OnlyWrongEchoesIsNoReply) {
  Open([](const Bytes&) { return Answer(ReplyFrame(kSerial, ReplyData(0x81))); });
  EXPECT_EQ(V(Ask(*bcp, 0x80).rc), 1);
  EXPECT_EQ(V(errors->codes), std::vector<long>{3});
}

// A datagram from the controller's address is no exchange by itself: one that fails the
// frame checks fails the exchange, as on a serial line, and the link is not marked connected.
TEST_F(UdpLink, DatagramFailingFrameChecksFailsTheExchange) {
  // A frame for serial kSerial+1 fails the address check. The exchange returns TARSK_ERR_ADDRESS
  // rather than 1.
  Open([](const Bytes& req) { return Answer(ReplyFrame(kSerial + 1, ReplyData(req[0]))); });
  EXPECT_EQ(V(Ask(*bcp).rc), TARSK_ERR_ADDRESS);
  EXPECT_EQ(V(bcp->Exchanges().requests), 0u);
  EXPECT_EQ(V(bcp->Exchanges().errors), 1u);
  EXPECT_EQ(V(bcp->GetConnected()), 0u);
}

// The trace lines name the link by its serial in decimal (0x1234 is 4660), followed by the
// direction, the byte count and the bytes in hex. Each expected line must appear exactly once.
TEST_F(UdpLink, HexTraceOfBothDirections) {
  const long logger = QsLogging::InitLogger();
  QsLogging::ResetLogger(logger);
  QsLogging::SetFunctionDestination(logger, &Collect);
  QsLogging::SetLoggerLevel(logger, QsLogging::TraceLevel);
  gLines.clear();
  Open(VersionReplies());
  bcp->SetProtocolTrace(true);
  uint8_t cmd = 0x81;
  PACKET out;
  int len = 0;
  // The command goes straight through SendCmdToBcp rather than Ask, so the traced request carries
  // 0x81.
  ASSERT_EQ(V(bcp->SendCmdToBcp(&cmd, 1, out, &len)), 0);
  QsLogging::ResetLogger(logger);
  EXPECT_TRUE(V(gLines.filter("Bcp:4660 UDP Sended 9 bytes : b6 49 01 34 12 01 81 16 a6 ").size() == 1)) << gLines.join("\n").toStdString();
  EXPECT_EQ(V(gLines.filter("Bcp:4660 UDP Received 19 bytes : b9 46 01 34 12 0b ").size()), 1);
}

// The link lives in the worker thread. `running` is published only after set-up, and it is cleared
// before the link goes out of scope.
TEST(UdpLinkStop, ClearedRunFlagEndsTheExchangeEarly) {
  UdpPeer peer(Silent());
  std::atomic<TestBcp*> running{nullptr};
  std::atomic<qint64> took{-1};
  std::thread worker([&] {
    TestBcp bcp(kSerial, "127.0.0.1", peer.Port(), udp);
    bcp.InitBcp("LAN", false);
    bcp.SetConnected(1);  // three attempts of a second each
    running = &bcp;
    QElapsedTimer t;
    t.start();
    Ask(bcp);
    took = t.elapsed();
    running = nullptr;
  });
  // Both conditions must hold before StopLink is called. This ensures the stop arrives while the
  // exchange is already waiting for a reply.
  ASSERT_TRUE(WaitUntil([&] { return running.load() && peer.Requests() > 0; }));  // the exchange waits for its reply
  running.load()->StopLink();
  worker.join();
  EXPECT_GE(V(took.load()), 0);
  // With the link connected, three silent attempts would take about three seconds. Clearing the
  // run flag must end the exchange in under one.
  EXPECT_LT(V(took.load()), 1000);  // instead of three seconds
}
