#pragma once
// For the console's tests in a real X server (under xvfb-run): a tool run to its end, and the
// window manager the test runs under.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

// The tool's standard output, once it ended (5 s at most).
inline QByteArray RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(5000);
  return p.readAllStandardOutput();
}

// The window manager `program` (none when empty), up once the constructor returns (10 s at
// most), ended with the object.
class WindowManager {
 public:
  explicit WindowManager(const QString& program) {
    if (program.isEmpty()) return;
    mProcess.start(program, QStringList());
    mProcess.waitForStarted(5000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && !RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
      QThread::msleep(100);
  }
  ~WindowManager() {
    if (mProcess.state() == QProcess::NotRunning) return;
    mProcess.terminate();
    mProcess.waitForFinished(5000);
  }

 private:
  QProcess mProcess;
};
