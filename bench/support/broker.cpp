/*
 * Runs a mosquitto broker as a child process: Start writes its configuration into the temporary
 * directory, launches it and polls its loopback port, and the destructor stops it if it still
 * runs.
 */
#include "broker.h"

#include <QFile>
#include <QThread>
#include <unistd.h>

#include "loopback.h"

namespace bench {

Broker::Broker(uint16_t port, const std::string& extraConf) : mPort(port), mExtraConf(extraConf) {}

Broker::~Broker() {
  if (mProcess.state() == QProcess::NotRunning) return;
  mProcess.terminate();
  // Asks it to end first and kills it only if it has not exited after 3 s; the second wait then
  // reaps it.
  if (!mProcess.waitForFinished(3000)) mProcess.kill();
  mProcess.waitForFinished(3000);
}

bool Broker::Start() {
  QFile conf(mDir.path() + "/mosquitto.conf");
  if (!conf.open(QIODevice::WriteOnly)) return false;
  conf.write(QString("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(mPort).toUtf8());
  conf.write(QByteArray::fromStdString(mExtraConf));
  conf.close();
  mProcess.start("mosquitto", {"-c", conf.fileName()});
  return mProcess.waitForStarted(3000) && WaitForPort(mPort, 5000);
}

bool WaitForPort(uint16_t port, int ms) {
  // Tries every 50 ms, so a limit of 5000 ms gives about 100 connection attempts.
  for (int waited = 0; waited < ms; waited += 50) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace bench
