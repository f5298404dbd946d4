// What is particular to one link: line rates on the terminal, configuration blocks
// on UDP, several TCP peers, requests for other controllers.
#include <gtest/gtest.h>

#include "linerate.h"
#include "requests.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

// A rate set on the client's end has to show up both in the simulator's view and through
// ReadLineRate on the same descriptor. An invalid descriptor gives -1.
TEST(Pty, LineRateSetByThePeerIsVisible) {
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartPty());
  EXPECT_EQ(sim.PtyPath().rfind("/dev/pts/", 0), 0u);
  TestClient client(Transport::kPty, sim);
  ASSERT_TRUE(client.ok());
  for (int rate : {9600, 14400, 28800, 115200}) {
    ASSERT_EQ(SetLineRate(client.fd(), rate), 0);
    EXPECT_EQ(sim.PtyLineRate(), rate);
    EXPECT_EQ(ReadLineRate(client.fd()), rate);
  }
  EXPECT_EQ(ReadLineRate(-1), -1);
}

// On a serial line the simulator answers a controller whose address holds the start
// bytes, stuffed both ways.
TEST(Pty, AddressWithStartBytes) {
  // Both serials put start bytes into the address, which request stuffing and reply stuffing both
  // have to carry.
  for (int serial : {0x00B6, 0xB9B6}) {
    Json::Value s = BasicScenario();
    s["serial"] = serial;
    Simulator sim(s);
    ASSERT_TRUE(sim.StartPty());
    TestClient client(Transport::kPty, sim);
    // The reply data hold 0xB6 as well, so the reply is stuffed inside its data too; 28 data bytes
    // are expected.
    const Bytes rep = client.Exchange(ReqWords(133));  // the word holding 0xB6
    ASSERT_EQ(rep.size(), 28u) << serial;
    EXPECT_EQ(rep[9], 134);
    EXPECT_EQ(rep[10 + 3], 0xB6);
  }
}

TEST(Pty, RequestsForOtherControllersAreIgnored) {
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartPty());
  TestClient client(Transport::kPty, sim);
  // The request for kSerial + 1 and the noise must get no reply and no count. So the first reply
  // to arrive belongs to the state word request, and TotalRequests stays 1.
  ASSERT_TRUE(client.SendRaw(StuffRequest(RequestFrame(kSerial + 1, ReqVersion()))));
  ASSERT_TRUE(client.SendRaw({0x12, 0xB6, 0x00, 0x55}));  // line noise
  Bytes frame;
  ASSERT_TRUE(client.Send(ReqStateWord()));
  ASSERT_EQ(client.Receive(2000, &frame), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], 0x81);
  EXPECT_EQ(sim.TotalRequests(), 1u);
}

TEST(Udp, ConfigurationBlockIsKeptAndAnswered) {
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartUdp());
  TestClient client(Transport::kUdp, sim);
  // A datagram that is no request frame, like this block, is kept as a configuration upload and
  // answered with a reply frame without counting as a request.
  const Bytes block{0x01, 0x02, 0x03, 0xFE};
  ASSERT_TRUE(client.SendRaw(block));
  Bytes frame;
  EXPECT_EQ(client.Receive(2000, &frame), 0);
  ASSERT_EQ(sim.ConfigUploads().size(), 1u);
  EXPECT_EQ(sim.ConfigUploads()[0], block);
  EXPECT_EQ(sim.TotalRequests(), 0u);
}

TEST(Tcp, TwoPeersAndFramesBackToBack) {
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartTcp());
  TestClient a(Transport::kTcp, sim), b(Transport::kTcp, sim);
  Bytes two = RequestFrame(kSerial, ReqVersion());
  const Bytes second = RequestFrame(kSerial, ReqStateWord());
  two.insert(two.end(), second.begin(), second.end());
  // Both frames go out in one write. If the second reply comes in the same read as the first, the
  // second Receive takes it from pending_.
  ASSERT_TRUE(a.SendRaw(two));
  Bytes frame;
  ASSERT_EQ(a.Receive(2000, &frame), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], 0x80);
  ASSERT_EQ(a.Receive(2000, &frame), 0);
  EXPECT_EQ(frame[kHeaderSize + 4], 0x81);
  // A second peer gets its own reply on its own connection.
  EXPECT_EQ(b.Exchange(ReqClockRead()).size(), 11u);
}

TEST(Simulator, StopsAndStartsAgain) {
  Simulator sim(BasicScenario());
  ASSERT_TRUE(sim.StartUdp());
  ASSERT_TRUE(sim.StartTcp());
  // After Stop, UdpPort reads 0, and a new StartUdp serves requests again.
  sim.Stop();
  EXPECT_EQ(sim.UdpPort(), 0);
  ASSERT_TRUE(sim.StartUdp());
  TestClient client(Transport::kUdp, sim);
  EXPECT_EQ(client.Exchange(ReqVersion()).size(), 11u);
}

}  // namespace
}  // namespace ctlsim::test
