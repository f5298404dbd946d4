/*
 * Arms the alarm player's timers from the monotonic clock or from a clock moved by hand.
 */
#include "playerclock.h"

#include <QTimer>
#include <climits>

PlayerClock::PlayerClock() { m_elapsed.start(); }

qint64 PlayerClock::NowMs() const { return m_elapsed.elapsed(); }

// QTimer takes an int, so a wait of 3e9 ms is cut to INT_MAX and a negative one to 0.
void PlayerClock::Wake(QTimer& timer, qint64 ms) { timer.start(int(qBound<qint64>(0, ms, INT_MAX))); }

void HandClock::Wake(QTimer& timer, qint64 ms) {
  // A later wait stops the timer until the clock moves.
  if (ms <= 0) timer.start(0);
  else timer.stop();
}
