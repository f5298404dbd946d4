/*
 * SIGINT and SIGTERM handlers write the signal number as one byte into a non-blocking pipe, and a
 * notifier on its read end runs onSignal in the event loop, which logs and quits. InstallHandlers
 * must run before a SignalWatcher is constructed, because the constructor watches only a pipe that
 * already exists.
 */
#include "signalwatcher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "qslog.h"

namespace {

// Read and write ends of the self-pipe; they stay -1 until it is made, or when pipe2 fails.
int gSignalPipe[2] = {-1, -1};

void OnQuitSignal(int sig) {
  const unsigned char b = static_cast<unsigned char>(sig);
  if (gSignalPipe[1] >= 0) {
    ssize_t n = ::write(gSignalPipe[1], &b, 1);
    (void)n;
  }
}

// Resetting to the default action and raising again ends the process as SIGSEGV would have, once
// the line is out.
void OnSegv(int sig) {
  static const char kLine[] = "Program terminated. Sugnal SIGSEGV\n";
  ssize_t n = ::write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  (void)n;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void SignalWatcher::InstallHandlers() {
  if (gSignalPipe[0] < 0) {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) gSignalPipe[0] = gSignalPipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  InstallSegvHandler();
}

void SignalWatcher::InstallSegvHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnSegv;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(SIGSEGV, &sa, nullptr);
}

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
  if (gSignalPipe[0] >= 0) {
    mNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &SignalWatcher::onSignal);
  }
}

SignalWatcher::~SignalWatcher() = default;

void SignalWatcher::onSignal() {
  unsigned char sig = 0;
  // Drains every queued byte in one call; the non-blocking read end returns -1 once empty instead
  // of stalling the loop.
  while (::read(gSignalPipe[0], &sig, 1) == 1) {
    if (sig == SIGINT) {
      qDebug() << "will quit by SIGINT";
      LOG_FATAL() << "Program terminated. Sugnal SIGINT";
    } else if (sig == SIGTERM) {
      LOG_FATAL() << "Program terminated. Sugnal SIGTERM";
    }
    QCoreApplication::quit();
  }
}
