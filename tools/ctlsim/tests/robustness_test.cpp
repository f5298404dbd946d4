// Random bytes from a peer: every request gets a well-formed reply or none, and the
// decoder never uses more than it was given.
#include <gtest/gtest.h>

#include <random>

#include "controller.h"
#include "frame.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

TEST(Robustness, RandomRequestData) {
  ControllerModel m;
  std::string err;
  ASSERT_TRUE(BuildModel(BasicScenario(), &m, &err)) << err;
  Controller c(m);
  std::mt19937 rng(4660);
  const uint8_t commands[] = {0x80, 0x81, 0x84, 0x85, 0x89, 0x8D, 0x8E, 0x8F, 0x00, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    Bytes req(1 + rng() % 80);
    for (uint8_t& b : req) b = static_cast<uint8_t>(rng());
    req[0] = commands[rng() % sizeof(commands)];
    if (req.size() > 2 && rng() % 2) req[1] = static_cast<uint8_t>(rng() % 16), req[2] = static_cast<uint8_t>(rng() % 10);
    const Bytes rep = c.Handle(req);
    ASSERT_GE(rep.size(), 7u);
    ASSERT_LE(rep.size() + kFrameOverhead, 263u);  // fits one frame
    ASSERT_EQ(rep[4], req[0]);
  }
}

TEST(Robustness, RandomStreams) {
  std::mt19937 rng(1);
  for (int round = 0; round < 20000; ++round) {
    Bytes in(rng() % 300);
    for (uint8_t& b : in) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0xB6 : rng() % 3 == 0 ? 0x49 : rng());
    const DecodedRequest r = DecodeRequest(in.data(), in.size(), 0x1234, round % 2 == 0);
    ASSERT_LE(r.consumed, in.size());
    ASSERT_LE(r.frame.size(), 263u);
    if (r.status != DecodedRequest::kNeedMore) {
      ASSERT_GT(r.consumed, 0u);
    }
  }
}

}  // namespace
}  // namespace ctlsim::test
