// A configuration reading always ends with its result: behind the state poll of a controller
// that fell silent, and when it waited so long that whoever asked has given up.
#include <algorithm>

#include "threadsim.h"
#include "tickcount.h"

using namespace threadtest;

namespace {

MSGQ* Queued(unsigned long msg, void* w, unsigned long agoMs) {
  auto* m = new MSGQ;
  m->mTime = GetTickCount() - agoMs;
  m->msg = msg;
  m->w = reinterpret_cast<unsigned long>(w);
  return m;
}

QList<TcoStatus*>* UnreadStates(int detectors) {
  auto* list = new QList<TcoStatus*>;
  for (int i = 1; i <= detectors; ++i) {
    list->append(new TcoStatus);
    list->back()->m_State.m_TCOId = {4660, static_cast<uint16_t>(i)};
  }
  return list;
}

const auto kReadEnded = [](const std::vector<Posted>& v) { return Count(v, MES_CONFIG_LOADED) >= 1; };

class ReadingTest : public ThreadSim {};

}  // namespace

TEST_F(ReadingTest, ReadingBehindThePollOfASilentControllerEndsAsNotRead) {
  constexpr int kDetectors = 60;  // a second of silence each: a poll through all would take minutes
  Open(Transport::Udp, Scenario(kDetectors, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Statuses(v).size() >= 1; }));
  ctlsim::Faults silent;
  silent.drop = true;
  sim->SetFaults(silent);
  bcp->PutToQue(Queued(MES_STATUS_LIST, UnreadStates(kDetectors), 0));  // as after a reading
  bcp->PutToQue(Queued(MES_RELOAD_CONFIG, nullptr, 0));
  ASSERT_TRUE(core.WaitFor(kReadEnded, 30000)) << "no end of the reading";
  const std::vector<Posted> v = core.Snapshot();
  const Posted& end = *std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_CONFIG_LOADED; });
  EXPECT_EQ(end.w, 4660);
  EXPECT_EQ(end.l, kConfigReadFailed);
}

TEST_F(ReadingTest, ReadingThatWaitedPastTheConsolesPatienceIsNotCarriedOut) {
  Open(Transport::Udp, Scenario(2, false, 0));
  Start();
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Statuses(v).size() >= 1; }));
  const size_t configRequests = sim->RequestCount(0x84);
  bcp->PutToQue(Queued(MES_RELOAD_CONFIG, nullptr, 25000));
  ASSERT_TRUE(core.WaitFor(kReadEnded));
  const std::vector<Posted> v = core.Snapshot();
  const Posted& end = *std::find_if(v.begin(), v.end(), [](const Posted& p) { return p.mes == MES_CONFIG_LOADED; });
  EXPECT_EQ(end.l, kConfigReadFailed);
  EXPECT_EQ(sim->RequestCount(0x84), configRequests) << "the controller was not read";

  bcp->PutToQue(Queued(MES_RELOAD_CONFIG, nullptr, 0));
  ASSERT_TRUE(core.WaitFor([](const auto& v) { return Count(v, MES_CONFIG_LOADED) >= 2; }));
  EXPECT_EQ(core.Snapshot().back().l, kConfigRead) << "a fresh request is read";
}
