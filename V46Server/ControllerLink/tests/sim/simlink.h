/*
 * Test fixture for one controller link, run once per transport against a simulator loaded from the
 * scenario file. SetUp starts the simulator on UDP, TCP or a pseudo-terminal and opens the
 * matching link, using the serial number the simulator reports. Send exchanges one command and
 * checks the reply frame again, so tests read typed records through Reply::As. TearDown closes the
 * link before it destroys the simulator.
 */
#pragma once
// The link opened to the controller simulator on one of the three transports.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands.h"
#include "ctlsim.h"
#include "linkpeer.h"
#include "serialport.h"

namespace simtest {

enum class Transport { Udp, Tcp, Pty };

inline const char* Name(Transport t) { return t == Transport::Udp ? "udp" : t == Transport::Tcp ? "tcp" : "pty"; }

inline Json::Value BasicScenario() {
  Json::Value s;
  std::string err;
  // EXPECT rather than ASSERT: a failed load returns an empty value. The simulator's Valid check
  // in SetUp then stops the test.
  EXPECT_TRUE(ctlsim::Simulator::LoadScenarioFile(V46_CTLSIM_SCENARIO, s, &err)) << err;
  return s;
}

// The reply of one exchange, assembled and checked as a frame of this controller.
struct Reply {
  // Both codes start at 1, so an unsent or unchecked reply reads as a failure and As returns
  // nullptr.
  int rc = 1;
  int frameRc = 1;
  PACKET frame{};
  int len = 0;
  template <class R>
  const R* As() const {
    return frameRc == 0 ? GetReplyRecord<R>(frame, len) : nullptr;
  }
};

class SimLink : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    sim = std::make_unique<ctlsim::Simulator>(BasicScenario());
    ASSERT_TRUE(sim->Valid()) << sim->Error();
    serial = sim->Serial();
    switch (GetParam()) {
      case Transport::Udp:
        ASSERT_TRUE(sim->StartUdp());
        bcp = std::make_unique<linktest::TestBcp>(serial, "127.0.0.1", sim->UdpPort(), udp);
        ASSERT_TRUE(bcp->InitBcp("LAN", false));
        break;
      case Transport::Tcp:
        ASSERT_TRUE(sim->StartTcp());
        bcp = std::make_unique<linktest::TestBcp>(serial, "127.0.0.1", sim->TcpPort(), tcp);
        ASSERT_TRUE(bcp->InitBcp("LAN", false));
        break;
      case Transport::Pty:
        ASSERT_TRUE(sim->StartPty());
        // The pseudo-terminal case has no address or port. Its path comes from the simulator,
        // opened at 28800 baud in COM mode.
        bcp = std::make_unique<linktest::TestBcp>(serial, "", 0, udp);
        bcp->SetSerialPortConfiguration(QString::fromStdString(sim->PtyPath()), 28800);
        ASSERT_TRUE(bcp->InitBcp("COM", false));
        ASSERT_TRUE(bcp->SerialPort()->isOpen());
        break;
    }
    errors = std::make_unique<linktest::LinkErrors>(*bcp);
  }
  void TearDown() override {
    // The link goes first, while the simulator still serves its end.
    bcp.reset();
    sim.reset();
  }

  template <class C>
  Reply Send(const C& cmd) {
    Reply r;
    r.rc = bcp->SendCmdToBcp(&cmd, sizeof(cmd), r.frame, &r.len);
    if (r.rc == 0) {
      // The polling thread validates UDP and TCP replies this way; serial replies come assembled.
      PACKET checked;
      // The assembler state is fresh for each reply. On success the checked packet and its length
      // replace the raw frame.
      int ndx = 0, b9 = -1, b6 = -1, plen = 0;
      r.frameRc = CBcp::V46PacketAssemble(r.frame, r.len, serial, &ndx, &b9, &b6, checked, &plen, 0);
      if (r.frameRc == 0) {
        std::copy(checked, checked + plen, r.frame);
        r.len = plen;
      }
    }
    return r;
  }

  std::unique_ptr<ctlsim::Simulator> sim;
  std::unique_ptr<linktest::TestBcp> bcp;
  std::unique_ptr<linktest::LinkErrors> errors;
  uint16_t serial = 0;
};

inline std::string ParamName(const ::testing::TestParamInfo<Transport>& i) { return Name(i.param); }

// Takes at least four bytes: three digits, then the dotmap. For example, {1,2,3,0x0F} gives digits
// 1,2,3 and dotmap 0x0F.
inline RObjectNumber Ron(std::initializer_list<uint8_t> b) {
  RObjectNumber r;
  auto it = b.begin();
  r.Digit[0] = *it++;
  r.Digit[1] = *it++;
  r.Digit[2] = *it++;
  r.Dotmap = *it;
  return r;
}

}  // namespace simtest
