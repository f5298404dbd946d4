/*
 * Shared test helpers. BasicScenario loads the sample file, and U16, U32 and S16 read
 * little-endian fields out of reply data. SimOnTransport starts a simulator on the transport given
 * as the test parameter and connects a TestClient to it, so one test body runs over UDP, TCP and a
 * pseudo-terminal. Ask sends through that client and checks the command echo.
 */
#pragma once
// A simulator on the sample scenario with one test client on the chosen transport.
#include <gtest/gtest.h>

#include <memory>

#include "ctlsim.h"
#include "test_client.h"

namespace ctlsim::test {

inline Json::Value BasicScenario() {
  Json::Value v;
  std::string err;
  // EXPECT is used because gtest's ASSERT macros only work in functions returning void. On failure
  // the unfilled value is returned.
  EXPECT_TRUE(Simulator::LoadScenarioFile(std::string(CTLSIM_SCENARIO_DIR) + "/basic.json", v, &err)) << err;
  return v;
}

inline uint16_t U16(const Bytes& b, size_t off) { return static_cast<uint16_t>(b[off] | (b[off + 1] << 8)); }
inline uint32_t U32(const Bytes& b, size_t off) { return U16(b, off) | (static_cast<uint32_t>(U16(b, off + 2)) << 16); }
inline int16_t S16(const Bytes& b, size_t off) { return static_cast<int16_t>(U16(b, off)); }
// The return code sits at bytes 5 and 6 of the reply data, right after the command echo at byte 4.
inline uint16_t RetCode(const Bytes& rep) { return U16(rep, 5); }

// Starts the simulator on the link `t`.
inline bool StartOn(Simulator& sim, Transport t) {
  return t == Transport::kUdp ? sim.StartUdp() : t == Transport::kTcp ? sim.StartTcp() : sim.StartPty();
}

class SimOnTransport : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override { Start(BasicScenario()); }

  // Tests may call Start again with another scenario. The old client is dropped first, then the
  // new Simulator replaces the old one. A failed ASSERT here leaves only Start.
  void Start(const Json::Value& scenario) {
    client_.reset();
    sim_ = std::make_unique<Simulator>(scenario);
    ASSERT_TRUE(sim_->Valid()) << sim_->Error();
    const Transport t = GetParam();
    ASSERT_TRUE(StartOn(*sim_, t));
    client_ = std::make_unique<TestClient>(t, *sim_);
    ASSERT_TRUE(client_->ok());
  }

  Bytes Ask(const Bytes& data) {
    Bytes rep = client_->Exchange(data);
    EXPECT_GE(rep.size(), 7u) << "no valid reply";
    if (rep.size() >= 7) {
      EXPECT_EQ(rep[4], data[0]) << "command echo";
    }
    // A short or missing reply becomes seven 0xFF bytes, so callers can still index bytes 0 to 6.
    // RetCode then reads 0xFFFF.
    return rep.size() >= 7 ? rep : Bytes(7, 0xFF);
  }

  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<TestClient> client_;
};

inline std::string ParamName(const ::testing::TestParamInfo<Transport>& info) { return TransportName(info.param); }

}  // namespace ctlsim::test
