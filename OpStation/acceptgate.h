#pragma once
// When a press of "Принять" applies to the alarm shown: only once that alarm has been on the
// panel for a moment. A double click, or a click just as the panel moves on to the next
// alarm (the first accept's confirmation), then never accepts an alarm the operator could
// not have seen. Times are milliseconds of one monotonic clock.
#include <QtGlobal>

class AcceptGate {
 public:
  static constexpr qint64 kSettleMs = 700;

  // From `nowMs` the panel shows another alarm, or the one shown asks for attention anew.
  void Changed(qint64 nowMs) { m_settlesAt = nowMs + kSettleMs; }
  // A press at `nowMs`: true when it applies to the alarm shown. A press taken closes the
  // gate for the same moment, so that a double click is one press.
  bool Take(qint64 nowMs);
  // How long until a press is taken; 0 when it is taken now.
  qint64 ReadyInMs(qint64 nowMs) const { return qMax<qint64>(0, m_settlesAt - nowMs); }

 private:
  qint64 m_settlesAt = 0;
};
