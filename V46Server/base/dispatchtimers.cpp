/*
 * Bookkeeping for an event dispatcher's timers, with the caller passing the current time to each
 * call. The dispatcher asks WaitMs how long it may sleep, takes the ids from Due in order of due
 * time, and wraps each callback in BeginFiring and EndFiring. A timer marked as firing is skipped
 * by WaitMs and Due, so its callback is not entered again while it still runs.
 */
#include "dispatchtimers.h"

#include <algorithm>

using std::chrono::milliseconds;

void DispatchTimers::Add(int id, int intervalMs, Qt::TimerType type, QObject* object, Clock::time_point now) {
  // Removing first keeps ids unique, so re-adding an id restarts it; a negative interval counts as
  // 0.
  Remove(id);
  mTimers.push_back({id, std::max(intervalMs, 0), type, object, now + milliseconds(std::max(intervalMs, 0)), false});
}

bool DispatchTimers::Remove(int id) {
  const auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
  if (it == mTimers.end()) return false;
  mTimers.erase(it);
  return true;
}

// True when at least one timer of `object` was removed.
bool DispatchTimers::RemoveAll(QObject* object) {
  const size_t before = mTimers.size();
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [object](const Timer& t) { return t.object == object; }),
                mTimers.end());
  return mTimers.size() != before;
}

QList<QAbstractEventDispatcher::TimerInfo> DispatchTimers::Of(QObject* object) const {
  QList<QAbstractEventDispatcher::TimerInfo> out;
  for (const Timer& t : mTimers)
    if (t.object == object) out.append({t.id, t.intervalMs, t.type});
  return out;
}

// Gives -1 for an unknown id and 0 once the due time has passed.
int DispatchTimers::Remaining(int id, Clock::time_point now) const {
  const Timer* t = Find(id);
  if (!t) return -1;
  if (t->due <= now) return 0;
  return static_cast<int>(std::chrono::duration_cast<milliseconds>(t->due - now).count());
}

int DispatchTimers::WaitMs(Clock::time_point now) const {
  int wait = -1;
  for (const Timer& t : mTimers) {
    if (t.firing) continue;
    const auto left = t.due - now;
    // Rounding up means a timer due in 0.3 ms yields 1, not 0, so the dispatcher does not spin
    // before it is due.
    const int ms = left <= Clock::duration::zero()
                       ? 0
                       : static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
    if (wait < 0 || ms < wait) wait = ms;
  }
  // Gives -1 when no timer is waiting.
  return wait;
}

std::vector<int> DispatchTimers::Due(Clock::time_point now) const {
  std::vector<const Timer*> due;
  for (const Timer& t : mTimers)
    if (!t.firing && t.due <= now) due.push_back(&t);
  // The earliest-due timer comes first, so timers fire in the order they expired.
  std::sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) { return a->due < b->due; });
  std::vector<int> ids;
  for (const Timer* t : due) ids.push_back(t->id);
  return ids;
}

// Gives null for an unknown id or one already firing, so the caller skips it.
QObject* DispatchTimers::BeginFiring(int id, Clock::time_point now) {
  Timer* t = Find(id);
  if (!t || t->firing) return nullptr;
  t->firing = true;
  // Stepping from the old due time keeps the cadence. If the timer is already behind, say interval
  // 10, due 100, now 125, the step gives 110, which is still past, so it becomes 135 and the
  // missed ticks are dropped rather than fired as a backlog.
  t->due += milliseconds(t->intervalMs);
  if (t->due <= now) t->due = now + milliseconds(t->intervalMs);
  return t->object;
}

void DispatchTimers::EndFiring(int id) {
  if (Timer* t = Find(id)) t->firing = false;
}

// A linear search; mTimers holds each id at most once because Add removes it first.
DispatchTimers::Timer* DispatchTimers::Find(int id) {
  for (Timer& t : mTimers)
    if (t.id == id) return &t;
  return nullptr;
}

const DispatchTimers::Timer* DispatchTimers::Find(int id) const {
  for (const Timer& t : mTimers)
    if (t.id == id) return &t;
  return nullptr;
}
