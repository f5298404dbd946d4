#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "comlib_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void Spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void RecordingPrompts::OpenWait(const QString& text, std::function<void()> onAbort) {
  waits << text;
  open = true;
  const int wait = ++generation;
  if (abortAfterMs < 0) return;
  QTimer::singleShot(abortAfterMs, [this, onAbort, wait] {
    if (open && generation == wait) onAbort();
  });
}

// Qt's font database keeps fontconfig's caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
