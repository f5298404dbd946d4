/*
 * Keeps one process-wide QElapsedTimer and a test offset; GetTickCount folds the offset reading
 * into the 24-hour period.
 */
#include "tickcount.h"

#include <QElapsedTimer>
#include <atomic>

namespace {
QElapsedTimer& Mytimer() {
  static QElapsedTimer timer;
  return timer;
}
std::atomic<long long> gOffset{0};
}  // namespace

long long StartTickClock() {
  Mytimer().start();
  return Mytimer().elapsed();
}

unsigned long GetTickCount() {
  // Started here if StartTickClock was never called.
  if (!Mytimer().isValid()) Mytimer().start();
  long long ms = Mytimer().elapsed() + gOffset.load();
  return static_cast<unsigned long>(ms % static_cast<long long>(kTickPeriod));
}

unsigned long TickElapsed(unsigned long since, unsigned long now) {
  // For example, since 86399000 and now 500 give (500 + 86400000 − 86399000) % 86400000 = 1500.
  return (now + kTickPeriod - since % kTickPeriod) % kTickPeriod;
}

void SetTickOffsetForTest(long long ms) { gOffset.store(ms); }
