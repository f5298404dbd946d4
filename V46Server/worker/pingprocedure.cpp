/*
 * Runs the configured ping program once in its own thread, waits in 100 ms slices while bRun
 * holds, logs whether it exited with code zero, and then posts MES_PING_RESULT with the
 * controller's serial.
 */
#include "pingprocedure.h"

#include <QDebug>
#include <QProcess>

#include "ServerDefines.h"
#include "qslog.h"

QString CPingProcedure::sProgram = "ping";
QStringList CPingProcedure::sArguments = {"-c", "1", "localhost"};

CPingProcedure::CPingProcedure(CMainThread* main, long serial)
    : CThread(THREAD_ID_PING), pMain(main), serialNumbBcp(serial) {}

CPingProcedure::~CPingProcedure() { StopThread(); }

void CPingProcedure::run() {
  QProcess ping;
  ping.setProcessChannelMode(QProcess::MergedChannels);
  ping.start(sProgram, sArguments);  // no shell in between
  int exitCode = -1;
  if (ping.waitForStarted(5000)) {
    // Cut the wait into slices so that a stop request is seen.
    while (bRun && !ping.waitForFinished(100)) {
    }
    // If it is still running here, a stop request ended the wait, so it is killed and exitCode
    // stays -1.
    if (ping.state() != QProcess::NotRunning) {
      ping.kill();
      ping.waitForFinished(1000);
    } else if (ping.exitStatus() == QProcess::NormalExit) {
      exitCode = ping.exitCode();
    }
  }
  // -1 also covers a start not seen within 5 s and an abnormal exit.
  if (exitCode != 0) {
    LOG_FATAL() << "NetWork. Fatal Error. Ping Error.";
  } else {
    LOG_TRACE() << "NetWork.  Ping test.  OK.";
  }
  qDebug() << "ping exit code" << exitCode;
  emit sPostMessage(MES_PING_RESULT, serialNumbBcp, 0, THREAD_ID_PING);
}
