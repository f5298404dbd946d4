#pragma once
// What the console benchmarks share: a console main window logged in as root, and a
// percentile of a sample.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>
#include <vector>

#include "consoletcpconnect.h"
#include "mainwindow.h"

// Runs the event loop until `done` or the time-out; false on time-out.
template <typename F>
bool SpinUntil(F done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct ConsoleSession {
  ConsoleTcpConnect tcp;
  std::unique_ptr<MainWindow> window;
  // Connects, logs in as root with `password` (when not empty) and starts the window's work.
  bool Open(quint16 port, const std::string& password);
};

double Percentile(std::vector<double> values, double p);
