/*
 * Take refuses a press while the settle time runs. When it accepts one, it restarts that time, so
 * a second press within kSettleMs is refused.
 */
#include "acceptgate.h"

bool AcceptGate::Take(qint64 nowMs) {
  if (ReadyInMs(nowMs) > 0) return false;
  Changed(nowMs);
  return true;
}
