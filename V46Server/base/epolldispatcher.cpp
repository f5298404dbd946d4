/*
 * Runs Qt's event loop on epoll. processEvents first sends posted events, then waits on epoll with
 * a timeout taken from the timer list. Wait collects the notifiers to activate into mPending;
 * ActivateNotifiers and FireTimers then send their events. mWatched keeps the notifiers of each
 * descriptor, and Watch brings epoll's registration in line whenever one is added or removed.
 * Other threads wake the wait through the eventfd, and mWakePending allows only one write until
 * the loop reads it.
 */
#include "epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "qslog.h"

namespace {

// Room for this many ready descriptors per epoll_wait. Registrations are level-triggered, so any
// ready descriptors beyond this are reported again on the next pass.
constexpr int kEventsPerWait = 256;

// What wakes a notifier of each type (QSocketNotifier::Read, Write, Exception). A hang-up
// or an error wakes every one, since epoll reports them whether asked for or not: a
// descriptor watched for writing only would otherwise come back on every pass unhandled.
constexpr uint32_t kAsked[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};
constexpr uint32_t kWakes[3] = {EPOLLIN | EPOLLHUP | EPOLLERR, EPOLLOUT | EPOLLHUP | EPOLLERR,
                                EPOLLPRI | EPOLLHUP | EPOLLERR};

}  // namespace

EpollDispatcher::EpollDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent),
      mEpoll(::epoll_create1(EPOLL_CLOEXEC)),
      mWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // On failure the constructor returns with the descriptor still negative, and the destructor
  // closes only descriptors that are not negative.
  if (mEpoll < 0 || mWake < 0) {
    LOG_FATAL() << "The event loop cannot be made: " << std::strerror(errno);
    return;
  }
  // The eventfd is watched level-triggered for reading, so once written it stays ready until
  // TakeWakeUp reads it. Its descriptor in data.fd lets Wait tell it from a socket.
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.fd = mWake;
  if (::epoll_ctl(mEpoll, EPOLL_CTL_ADD, mWake, &wake) != 0)
    LOG_FATAL() << "The event loop cannot be woken: " << std::strerror(errno);
}

EpollDispatcher::~EpollDispatcher() {
  if (mWake >= 0) ::close(mWake);
  if (mEpoll >= 0) ::close(mEpoll);
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  mInterrupt.store(false);
  emit awake();
  QCoreApplication::sendPostedEvents();
  // When timers are excluded, the wait has no timer bound (-1) and lasts until a socket or a
  // wake-up.
  const bool timers = !(flags & QEventLoop::X11ExcludeTimers);
  const bool wait = (flags & QEventLoop::WaitForMoreEvents) && !mInterrupt.load();
  // An aboutToBlock handler may call interrupt, so the flag is checked again after the signal.
  if (wait) emit aboutToBlock();
  if (mInterrupt.load()) return false;
  int timeout = 0;
  // With no timers WaitMs gives -1 and epoll_wait blocks. A timer due in 2.3 ms gives 3. Without
  // WaitForMoreEvents the timeout stays 0 and epoll_wait only polls.
  if (wait) timeout = timers ? mTimers.WaitMs(DispatchTimers::Clock::now()) : -1;
  const int ready = Wait(timeout);
  int handled = 0;
  if (!(flags & QEventLoop::ExcludeSocketNotifiers)) handled += ActivateNotifiers();
  // Emptied even when notifiers were excluded, so no notifier pointer is kept past the pass.
  mPending.clear();
  if (timers) handled += FireTimers();
  // ready counts only a wake-up; ready sockets count through ActivateNotifiers.
  return handled > 0 || ready > 0;
}

// Takes the ready descriptors; the notifiers to activate go to mPending.
int EpollDispatcher::Wait(int timeoutMs) {
  epoll_event events[kEventsPerWait];
  int n;
  do {
    n = ::epoll_wait(mEpoll, events, kEventsPerWait, timeoutMs);
  } while (n < 0 && errno == EINTR);
  // On a failed wait no notifier is queued, and the pass goes on to the timers.
  if (n < 0) {
    LOG_ERROR() << "The event loop cannot wait: " << std::strerror(errno);
    return 0;
  }
  mPending.clear();
  int woken = 0;
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == mWake) {
      TakeWakeUp();
      woken = 1;
      continue;
    }
    const auto it = mWatched.find(fd);
    if (it == mWatched.end()) continue;
    // Example: a descriptor with read and write notifiers that reports EPOLLHUP queues both, while
    // EPOLLIN alone queues only the read one.
    for (int type = 0; type < 3; ++type)
      if (it->second.byType[type] && (events[i].events & kWakes[type])) mPending.push_back(it->second.byType[type]);
  }
  // 1 when the eventfd was among the ready descriptors, otherwise 0.
  return woken;
}

// The eventfd is emptied before the flag is cleared: a wake-up after that writes it again,
// and one in between is for an event the next pass, which begins by sending the posted
// events, takes anyway.
void EpollDispatcher::TakeWakeUp() {
  // Reading resets the eventfd counter to zero, and the non-blocking descriptor makes a read with
  // nothing written return at once.
  eventfd_t count;
  (void)::eventfd_read(mWake, &count);
  mWakePending.store(false);
}

int EpollDispatcher::ActivateNotifiers() {
  int activated = 0;
  // Indexed, with the size checked on each step: a handler that unregisters a notifier nulls its
  // slot in place, and a nested pass empties the vector, which ends this loop.
  for (size_t i = 0; i < mPending.size(); ++i) {
    QSocketNotifier* notifier = mPending[i];
    if (!notifier) continue;  // unregistered by an earlier handler of this pass
    mPending[i] = nullptr;
    // QSocketNotifier turns SockAct into its activated signal.
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
    ++activated;
  }
  return activated;
}

int EpollDispatcher::FireTimers() {
  int fired = 0;
  const auto now = DispatchTimers::Clock::now();
  // The due list is taken once. A timer removed by an earlier handler of this pass makes
  // BeginFiring return null and is skipped.
  for (int id : mTimers.Due(now)) {
    QObject* object = mTimers.BeginFiring(id, now);
    if (!object) continue;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    mTimers.EndFiring(id);
    ++fired;
  }
  return fired;
}

// Only a wake-up not yet taken counts; posted events are not looked at here.
bool EpollDispatcher::hasPendingEvents() { return mWakePending.load(); }

void EpollDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  const int fd = static_cast<int>(notifier->socket());
  const int type = notifier->type();
  // Read, Write and Exception are 0, 1 and 2; any other type or a negative descriptor is ignored.
  if (fd < 0 || type < 0 || type > 2) return;
  Watched& watched = mWatched[fd];
  if (watched.byType[type] && watched.byType[type] != notifier)
    LOG_WARN() << "A second notifier of the same kind for descriptor " << fd << " replaces the first";
  watched.byType[type] = notifier;
  Watch(fd, watched);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  // Cleared from the pending list whether or not it is found below, so a pass under way sends it
  // nothing.
  for (QSocketNotifier*& pending : mPending)
    if (pending == notifier) pending = nullptr;
  const int fd = static_cast<int>(notifier->socket());
  const int type = notifier->type();
  const auto it = mWatched.find(fd);
  // Only the notifier registered for this descriptor and type is removed. A different one of the
  // same kind leaves the registration as it is.
  if (it == mWatched.end() || type < 0 || type > 2 || it->second.byType[type] != notifier) return;
  it->second.byType[type] = nullptr;
  Watch(fd, it->second);
  if (!it->second.events) mWatched.erase(it);
}

// Brings epoll's registration of `fd` in line with its notifiers. A descriptor closed and
// opened again under the same number is registered anew.
void EpollDispatcher::Watch(int fd, Watched& watched) {
  uint32_t events = 0;
  for (int type = 0; type < 3; ++type)
    if (watched.byType[type]) events |= kAsked[type];
  // No system call when the set of events is unchanged.
  if (events == watched.events) return;
  epoll_event e{};
  e.events = events;
  e.data.fd = fd;
  int result;
  if (!events) {
    result = ::epoll_ctl(mEpoll, EPOLL_CTL_DEL, fd, &e);
    if (result != 0 && (errno == ENOENT || errno == EBADF)) result = 0;  // closed already
  } else {
    // Example: watched.events says registered, but the descriptor was closed, so the kernel
    // dropped it; MOD fails with ENOENT and ADD follows. The reverse case gets EEXIST and falls
    // back to MOD.
    result = ::epoll_ctl(mEpoll, watched.events ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &e);
    if (result != 0 && errno == ENOENT) result = ::epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &e);
    else if (result != 0 && errno == EEXIST) result = ::epoll_ctl(mEpoll, EPOLL_CTL_MOD, fd, &e);
  }
  if (result != 0) {
    LOG_WARN() << "Descriptor " << fd << " cannot be watched: " << std::strerror(errno);
    // Recorded as unregistered, so the next Watch for this descriptor tries ADD again.
    events = 0;
  }
  watched.events = events;
}

void EpollDispatcher::registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject* object) {
  mTimers.Add(timerId, interval, timerType, object, DispatchTimers::Clock::now());
}

bool EpollDispatcher::unregisterTimer(int timerId) { return mTimers.Remove(timerId); }

bool EpollDispatcher::unregisterTimers(QObject* object) { return mTimers.RemoveAll(object); }

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(QObject* object) const {
  return mTimers.Of(object);
}

int EpollDispatcher::remainingTime(int timerId) { return mTimers.Remaining(timerId, DispatchTimers::Clock::now()); }

void EpollDispatcher::wakeUp() {
  // Only the first call since the last TakeWakeUp writes. Three threads waking at once make one
  // write.
  if (mWakePending.exchange(true)) return;
  (void)::eventfd_write(mWake, 1);
}

void EpollDispatcher::interrupt() {
  // The flag stops a pass that has not yet reached its wait, and the wake-up ends one that is
  // already waiting.
  mInterrupt.store(true);
  wakeUp();
}
