// TCP transport against a test-local peer on loopback.
#include <gtest/gtest.h>

#include "packedvalue.h"

#include "linkpeer.h"

using namespace linktest;

namespace {
constexpr uint16_t kSerial = 0x1234;

// Builds a whole reply frame for kSerial that echoes command byte `echo`. Tests compare whole
// frames, so a distinct `stateWord` shows which of several replies the exchange took.
Bytes Reply(uint8_t echo, uint32_t stateWord = 0) { return ReplyFrame(kSerial, ReplyData(echo, stateWord, 0, {1, 2, 3, 4})); }
}  // namespace

class TcpLink : public ::testing::Test {
 protected:
  // The peer starts first so that its port is known when the link is made. After InitBcp with
  // "LAN", a TCP socket must already exist.
  void Open(Handler h) {
    peer = std::make_unique<TcpPeer>(std::move(h));
    bcp = std::make_unique<TestBcp>(kSerial, "127.0.0.1", peer->Port(), tcp);
    ASSERT_TRUE(V(bcp->InitBcp("LAN", false)));
    ASSERT_NE(V(bcp->TcpSocket()), nullptr);
  }
  std::unique_ptr<TcpPeer> peer;
  std::unique_ptr<TestBcp> bcp;
};

// The noise 0x00 0x46 0xB9 ends in a byte that stands in for the reply's first byte, because the
// later chunks start at r[1]. The reply is only complete once that trailing byte is joined with
// pieces sent later.
TEST_F(TcpLink, GarbageAndPiecesAreAssembled) {
  Open([](const Bytes& req) {
    const Bytes r = Reply(req[0]);
    Plan p;
    p.chunks.push_back({{0x00, 0x46, 0xB9}, 0});                 // noise, a trailing 0xB9 ...
    p.chunks.push_back({Bytes(r.begin() + 1, r.begin() + 4), 20});  // ... whose 0x46 comes later
    p.chunks.push_back({Bytes(r.begin() + 4, r.end()), 20});
    return p;
  });
  // The first piece of the noise ends in the reply's own 0xB9.
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  // Ask sends command 0x80, so the assembled frame is the reply that echoes 0x80.
  EXPECT_EQ(V(e.reply), Reply(0x80));
  EXPECT_EQ(V(bcp->Exchanges().requests), 1u);
  EXPECT_EQ(V(bcp->GetConnected()), 1u);
}

// State words 1, 3 and 4 come back in turn. So the trailing bytes after the first frame, and the
// frame echoing 0x81 that comes before the right one, are both dropped. They are not kept for the
// following exchanges.
TEST_F(TcpLink, BytesAfterTheFrameAndLateRepliesAreNotTheNextAnswer) {
  int n = 0;
  Open([&](const Bytes& req) {
    ++n;
    if (n == 1) return Answer(Cat(Reply(req[0], 1), {0xB9, 0x46, 0x01, 0x34}));  // trailing bytes
    if (n == 2) return Answer(Cat(Reply(0x81, 2), Reply(req[0], 3)));            // a late answer first
    return Answer(Reply(req[0], 4));
  });
  EXPECT_EQ(V(Ask(*bcp).reply), Reply(0x80, 1));
  EXPECT_EQ(V(Ask(*bcp).reply), Reply(0x80, 3));
  EXPECT_EQ(V(Ask(*bcp).reply), Reply(0x80, 4));
  // A single connection shows that neither the trailing bytes nor the late answer made the link
  // reconnect.
  EXPECT_EQ(V(peer->Connections()), 1u);
}

// Five bytes that look like the start of a frame never grow into a whole one, so the exchange
// fails with rc 1 and counts one error.
TEST_F(TcpLink, ShortReplyThatNeverGrowsFails) {
  Open([](const Bytes&) { return Answer({0xB9, 0x46, 0x01, 0x34, 0x12}); });
  EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_EQ(V(bcp->Exchanges().errors), 1u);
  EXPECT_EQ(V(bcp->ErrorsInRow()), 1u);
}

// With the link marked connected, six failed exchanges in a row are enough to clear the connected
// state.
TEST_F(TcpLink, SilentSocketReachesDisconnected) {
  Open([](const Bytes&) { return Plan{}; });
  bcp->SetConnected(1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_EQ(V(bcp->ErrorsInRow()), 6u);
  EXPECT_EQ(V(bcp->GetConnected()), 0u);
}

// On the first request the peer closes without answering. The socket is marked failed and the
// connected state is cleared. The next exchange reconnects, which is the second connection, and
// succeeds. `requests` counts only that successful exchange, and `errors` counts the failed one.
TEST_F(TcpLink, ClosedConnectionIsReopenedByTheNextExchange) {
  int n = 0;
  Open([&](const Bytes& req) {
    Plan p = ++n == 1 ? Plan{} : Answer(Reply(req[0]));
    p.close = n == 1;
    return p;
  });
  bcp->SetConnected(1);
  EXPECT_EQ(V(Ask(*bcp).rc), 1);
  EXPECT_TRUE(V(bcp->TcpSocketFailed()));
  EXPECT_EQ(V(bcp->GetConnected()), 0u);
  const Exchange e = Ask(*bcp);
  EXPECT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), Reply(0x80));
  EXPECT_EQ(V(peer->Connections()), 2u);
  EXPECT_EQ(V(bcp->Exchanges().errors), 1u);
  EXPECT_EQ(V(bcp->Exchanges().requests), 1u);
}

// The probe peer is destroyed at once, which leaves a port with nothing listening. InitBcp then
// fails and no socket is created.
TEST(TcpLinkInit, NoListenerGivesNoSocket) {
  uint16_t freePort;
  {
    TcpPeer probe([](const Bytes&) { return Plan{}; });
    freePort = probe.Port();
  }
  TestBcp bcp(kSerial, "127.0.0.1", freePort, tcp);
  EXPECT_FALSE(V(bcp.InitBcp("LAN", false)));
  EXPECT_EQ(V(bcp.TcpSocket()), nullptr);
  EXPECT_EQ(V(Ask(bcp).rc), 1);  // the exchange tries to connect again
  EXPECT_EQ(V(bcp.Exchanges().errors), 1u);
}

// A link kind other than "LAN" creates neither socket, yet InitBcp still returns true.
TEST(TcpLinkInit, OtherLinkKindsCreateNothing) {
  TestBcp bcp(kSerial, "127.0.0.1", 1, tcp);
  EXPECT_TRUE(V(bcp.InitBcp("Нет", false)));
  EXPECT_EQ(V(bcp.TcpSocket()), nullptr);
  EXPECT_EQ(V(bcp.UdpSocket()), nullptr);
}
