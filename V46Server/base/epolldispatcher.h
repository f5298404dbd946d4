#pragma once
// An event loop for a thread that watches many sockets. poll, under Qt's own loop, looks
// at every socket watched on every pass; epoll hands over only the ready ones, so a pass
// costs what it has to do whatever the number of connections. Set on a QThread before it
// starts (QThread::setEventDispatcher); it then runs exec() as usual.
#include <QAbstractEventDispatcher>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "dispatchtimers.h"

class QSocketNotifier;

class EpollDispatcher : public QAbstractEventDispatcher {
 public:
  explicit EpollDispatcher(QObject* parent = nullptr);
  ~EpollDispatcher() override;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
  bool hasPendingEvents() override;
  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;
  void registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;
  // Any thread.
  void wakeUp() override;
  void interrupt() override;
  void flush() override {}

 private:
  // The notifiers of one descriptor by type (read, write, exception) and the events it is
  // registered for with epoll.
  struct Watched {
    QSocketNotifier* byType[3] = {nullptr, nullptr, nullptr};
    uint32_t events = 0;
  };
  void Watch(int fd, Watched& watched);
  int Wait(int timeoutMs);
  void TakeWakeUp();
  int ActivateNotifiers();
  int FireTimers();

  int mEpoll = -1;
  int mWake = -1;  // an eventfd
  std::atomic<bool> mWakePending{false};
  std::atomic<bool> mInterrupt{false};
  std::unordered_map<int, Watched> mWatched;
  DispatchTimers mTimers;
  // The notifiers a pass is to activate; one unregistered meanwhile is taken out, as it may
  // be about to go away.
  std::vector<QSocketNotifier*> mPending;
};
