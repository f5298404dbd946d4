/*
 * Event-loop waits for tests, built on WaitUntil, which polls a condition while running events and
 * deferred deletes. RunPosted and PassTimersOf each wait for a marker timer of their own to fire.
 */
#include "eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {

void RunEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // processEvents leaves DeferredDelete events queued, so objects scheduled with deleteLater are
  // only deleted by this explicit send.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    RunEvents();
    QThread::msleep(1);
  }
  return true;
}

bool RunPosted(int timeoutMs) {
  bool reached = false;
  QObject marker;
  QTimer::singleShot(0, &marker, [&reached] { reached = true; });
  return WaitUntil([&reached] { return reached; }, timeoutMs);
}

void PassTimersOf(int ms) {
  bool fired = false;
  QObject marker;
  QTimer::singleShot(ms, Qt::PreciseTimer, &marker, [&fired] { fired = true; });
  WaitUntil([&fired] { return fired; }, ms + 10000);
}

void Spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) RunEvents();
}
