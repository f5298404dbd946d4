// When a press of "Принять" is taken: only once the alarm shown has been on the panel for a
// moment, and once per double click.
#include <gtest/gtest.h>

#include "acceptgate.h"

namespace {

TEST(AcceptGate, TakesAPressOnlyOnceTheAlarmShownHasBeenInSightForAMoment) {
  constexpr qint64 kMoment = AcceptGate::kSettleMs;
  static_assert(kMoment >= 500 && kMoment <= 1000, "longer than a double click, short enough to go unnoticed");
  const struct {
    const char* what;
    qint64 changedAt;  // -1: nothing changes
    qint64 pressAt;
    bool taken;
    qint64 readyIn;  // after the press
  } steps[] = {
      {"a press before any alarm changed", -1, 0, true, kMoment},
      {"the next alarm shown at once", 100, 150, false, kMoment - 50},
      {"just before the moment is over", -1, 100 + kMoment - 1, false, 1},
      {"the moment is over", -1, 100 + kMoment, true, kMoment},
      {"the double click's second press", -1, 100 + kMoment + 120, false, kMoment - 120},
      {"a press a moment after the one taken", -1, 100 + 2 * kMoment, true, kMoment},
      {"the confirmation shows the next alarm, then the second press", 100 + 2 * kMoment + 80,
       100 + 2 * kMoment + 200, false, kMoment - 120},
      {"the next alarm in sight for a moment", -1, 100 + 3 * kMoment + 80, true, kMoment},
  };
  AcceptGate gate;
  for (const auto& step : steps) {
    if (step.changedAt >= 0) gate.Changed(step.changedAt);
    EXPECT_EQ(gate.Take(step.pressAt), step.taken) << step.what;
    EXPECT_EQ(gate.ReadyInMs(step.pressAt), step.readyIn) << step.what;
  }
}

}  // namespace
