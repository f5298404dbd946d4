#pragma once
// The timers of one event loop: when each is next due, and which are due now. Plain data,
// so the loop that owns it decides when to wait and whom to send the timer events.
#include <QAbstractEventDispatcher>
#include <QList>
#include <chrono>
#include <vector>

class QObject;

class DispatchTimers {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(int id, int intervalMs, Qt::TimerType type, QObject* object, Clock::time_point now);
  bool Remove(int id);
  bool RemoveAll(QObject* object);
  QList<QAbstractEventDispatcher::TimerInfo> Of(QObject* object) const;
  // Milliseconds until the timer is due (0 when it is), -1 for no such timer.
  int Remaining(int id, Clock::time_point now) const;
  // How long the loop may wait for its next timer, in whole milliseconds rounded up so
  // that it does not wake just before; -1 when there is none.
  int WaitMs(Clock::time_point now) const;
  // The timers due at `now`, the earliest first. One that is being fired is left out, so
  // that a timer handler that runs a loop of its own does not fire it again within itself.
  std::vector<int> Due(Clock::time_point now) const;
  // Starts firing `id`: its next time is set (one interval on; after a late pass, one
  // interval from now, skipping the missed ones). The object to send the timer event to,
  // or null when it is gone or already firing.
  QObject* BeginFiring(int id, Clock::time_point now);
  void EndFiring(int id);

 private:
  struct Timer {
    int id;
    int intervalMs;
    Qt::TimerType type;
    QObject* object;
    Clock::time_point due;
    bool firing;
  };
  Timer* Find(int id);
  const Timer* Find(int id) const;

  std::vector<Timer> mTimers;
};
