// Serial transport over a pseudo-terminal pair opened by the test.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "packedvalue.h"

#include "linkpeer.h"
#include "serialport.h"

using namespace linktest;

namespace {
// Builds a well-formed reply from `serial` that echoes command `echo`. Different stateWord values
// (7, 8, 9) let a test tell which reply was accepted.
Bytes Reply(uint16_t serial, uint8_t echo, uint32_t stateWord = 0) { return ReplyFrame(serial, ReplyData(echo, stateWord, 0, {1, 2, 3, 4})); }
}  // namespace

// Each test pairs a PtyPeer, whose handler plans every reply, with a TestBcp opened on the peer's
// slave device.
class SerialLink : public ::testing::Test {
 protected:
  void Open(uint16_t serial, Handler h, int rate = 9600) {
    peer = std::make_unique<PtyPeer>(std::move(h));
    bcp = std::make_unique<TestBcp>(serial, "", 0, udp);
    bcp->SetSerialPortConfiguration(QString::fromStdString(peer->SlavePath()), rate);
    ASSERT_TRUE(V(bcp->InitBcp("COM", false)));
    ASSERT_TRUE(V(bcp->SerialPort() && bcp->SerialPort()->isOpen()));
  }
  std::unique_ptr<PtyPeer> peer;
  std::unique_ptr<TestBcp> bcp;
};

TEST_F(SerialLink, StuffedBothWaysAndTheAssembledFrameIsReturned) {
  // Serial numbers holding 0xB6 and 0xB9 are stuffed on the line in both directions.
  for (uint16_t serial : {uint16_t{0x00B6}, uint16_t{0xB9B6}}) {
    // The peer sends a stuffed reply, but the expected reply is the plain frame, so the reader
    // must remove the stuffing. The loop replaces peer and bcp on each pass, so RawReceived below
    // holds only the 0xB9B6 exchange.
    Open(serial, [serial](const Bytes& req) { return Answer(StuffReply(Reply(serial, req[0]))); });
    const Exchange e = Ask(*bcp);
    ASSERT_EQ(V(e.rc), 0) << serial;
    EXPECT_EQ(V(e.reply), Reply(serial, 0x80)) << serial;
    EXPECT_EQ(V(bcp->Exchanges().requests), 1u);
    EXPECT_EQ(V(bcp->GetConnected()), 1u);
  }
  Bytes wire;
  for (const Bytes& piece : peer->RawReceived()) wire.insert(wire.end(), piece.begin(), piece.end());
  Bytes expected = {0xB6, 0x49, 0x01, 0xB6, 0x00, 0xB9, 0x01, 0x80};
  PACKET plain;
  int len = 0;
  uint8_t cmd = 0x80;
  CBcp::CreatePacketForSendToTarsk(0xB9B6, &cmd, 1, plain, &len, 0);
  // The frame's last two bytes are taken from positions 7 and 8 of the plain packet built for the
  // same serial and command.
  expected.insert(expected.end(), plain + 7, plain + 9);
  EXPECT_EQ(wire, expected);
}

TEST_F(SerialLink, ReplyInTwoPiecesIsAssembled) {
  Open(0x1234, [](const Bytes& req) {
    const Bytes r = Reply(0x1234, req[0]);
    Plan p;
    // The first 7 bytes are sent at once and the rest after 200 ms, so the reader must keep
    // waiting and join both pieces.
    p.chunks.push_back({Bytes(r.begin(), r.begin() + 7), 0});
    p.chunks.push_back({Bytes(r.begin() + 7, r.end()), 200});
    return p;
  });
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), Reply(0x1234, 0x80));
}

TEST_F(SerialLink, OtherSerialNumberFailsAtOnceWithoutRetry) {
  Open(0x1234, [](const Bytes& req) { return Answer(Reply(0x1235, req[0])); });
  bcp->SetConnected(1);
  // A well-formed reply from another serial number fails with TARSK_ERR_ADDRESS after one request
  // and counts one error.
  EXPECT_EQ(V(Ask(*bcp).rc), TARSK_ERR_ADDRESS);
  EXPECT_EQ(V(peer->Requests()), 1u);
  EXPECT_EQ(V(bcp->Exchanges().errors), 1u);
}

TEST_F(SerialLink, SilentLineFailsIncomplete) {
  Open(0x1234, [](const Bytes&) { return Plan{}; });
  bcp->SetConnected(1);
  EXPECT_EQ(V(Ask(*bcp).rc), TARSK_ERR_INCOMPLETE);
  EXPECT_EQ(V(peer->Requests()), 1u);  // a read that worked ends the attempts
}

// Three exchanges run in turn. A corrupted last byte gives a CRC error. A reply to command 0x81
// alone is not accepted and ends incomplete. A stale 0x81 reply followed 30 ms later by the right
// one yields the right one, with state 9.
TEST_F(SerialLink, WrongCrcAndLateAnswers) {
  int n = 0;
  Open(0x1234, [&](const Bytes& req) {
    ++n;
    if (n == 1) {
      Bytes bad = Reply(0x1234, req[0]);
      bad.back() ^= 0x55;
      return Answer(bad);
    }
    if (n == 2) return Answer(Reply(0x1234, 0x81, 7));  // answers another command ...
    Plan p;                                            // ... then late one first, the right one after
    p.chunks.push_back({Reply(0x1234, 0x81, 8), 0});
    p.chunks.push_back({Reply(0x1234, req[0], 9), 30});
    return p;
  });
  EXPECT_EQ(V(Ask(*bcp).rc), TARSK_ERR_CRC);
  EXPECT_EQ(V(Ask(*bcp).rc), TARSK_ERR_INCOMPLETE);
  const Exchange e = Ask(*bcp);
  ASSERT_EQ(V(e.rc), 0);
  EXPECT_EQ(V(e.reply), Reply(0x1234, 0x80, 9));
}

TEST(SerialLinkClosed, EveryExchangeFailsAtOnceAndCounts) {
  TestBcp bcp(0x1234, "", 0, udp);
  bcp.SetSerialPortConfiguration("/dev/nonexistent-serial-device", 9600);
  bcp.InitBcp("COM", false);
  bcp.SetConnected(1);
  // A closed port fails each exchange with 1 at once. The link stays connected through five
  // failures and drops on the sixth; each failure counts as an error, an error in a row and a
  // closed-port attempt.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(V(Ask(bcp).rc), 1);
  EXPECT_EQ(V(bcp.GetConnected()), 1u);  // five in a row are not yet "lost"
  EXPECT_EQ(V(Ask(bcp).rc), 1);
  EXPECT_EQ(V(bcp.GetConnected()), 0u);
  EXPECT_EQ(V(bcp.Exchanges().errors), 6u);
  EXPECT_EQ(V(bcp.ErrorsInRow()), 6u);
  EXPECT_EQ(V(bcp.ClosedPortAttempts()), 6u);
}

// The adapter plugged in after the controller was added: its device (here a link to a
// pseudo-terminal made later) is opened by a later exchange, without an edit.
TEST(SerialLinkClosed, APortThatAppearsLaterIsOpenedWithoutAnEdit) {
  QTemporaryDir dir;
  const QString device = dir.path() + "/ttyV46";
  TestBcp bcp(0x1234, "", 0, udp);
  bcp.SetSerialPortConfiguration(device, 9600);
  ASSERT_TRUE(V(bcp.InitBcp("COM", false)));
  ASSERT_FALSE(V(bcp.SerialPort()->isOpen()));
  EXPECT_EQ(V(Ask(bcp).rc), 1);
  PtyPeer peer([](const Bytes& req) { return Answer(Reply(0x1234, req[0])); });
  ASSERT_TRUE(QFile::link(QString::fromStdString(peer.SlavePath()), device));
  QElapsedTimer clock;
  clock.start();
  int rc = 1;
  while ((rc = Ask(bcp).rc) != 0 && clock.elapsed() < 5000) QThread::msleep(20);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(V(bcp.SerialPort()->isOpen()));
  EXPECT_EQ(V(bcp.GetConnected()), 1u);
  EXPECT_GE(V(peer.Requests()), 1u);
}
