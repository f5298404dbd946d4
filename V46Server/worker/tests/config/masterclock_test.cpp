// Which time a controller with clock synchronisation is given, whatever the order in which
// its own request for the server's time and the master's clock reach the worker.
#include <gtest/gtest.h>

#include "ServerDefines.h"
#include "cbcp.h"
#include "configtest.h"

namespace {

using namespace cfgtest;

constexpr uint32_t kMastersTime = 631152000;  // 2020-01-01, far from the server's clock
constexpr long kMaster = 104, kFollower = 102;

struct Order {
  const char* name;
  bool masterFirst;
};

void PrintTo(const Order& order, std::ostream* os) { *os << order.name; }

class MasterClock : public CoreFixture, public ::testing::WithParamInterface<Order> {};

TEST_P(MasterClock, AFollowerIsGivenTheMastersTimeInEitherOrder) {
  Controller(kMaster).setTimeMaster(true);
  CBcp& follower = Controller(kFollower);
  follower.setTimeSynch(true);
  const auto masterClock = [&] { core->ResiveMessage(MES_MASTER_CLOCK, kMaster, kMastersTime, THREAD_ID_FIRST_BCP); };
  const auto ownRequest = [&] { core->ResiveMessage(MES_TIME_SYNC, kFollower, 0, THREAD_ID_FIRST_BCP + 1); };
  if (GetParam().masterFirst) {
    masterClock();
    ownRequest();
  } else {
    ownRequest();
    masterClock();
  }
  EXPECT_EQ(follower.NewTimeWaiting(), kMastersTime);
}

INSTANTIATE_TEST_SUITE_P(Ways, MasterClock,
                         ::testing::Values(Order{"master_first", true}, Order{"own_request_first", false}),
                         [](const auto& info) { return std::string(info.param.name); });

using ServerTime = CoreFixture;

TEST_F(ServerTime, AControllerWithoutAMasterIsGivenIt) {
  CBcp& follower = Controller(kFollower);
  follower.setTimeSynch(true);
  core->ResiveMessage(MES_TIME_SYNC, kFollower, 0, THREAD_ID_FIRST_BCP);
  EXPECT_NE(follower.NewTimeWaiting(), 0u);
  EXPECT_NE(follower.NewTimeWaiting(), kMastersTime);
}

}  // namespace
