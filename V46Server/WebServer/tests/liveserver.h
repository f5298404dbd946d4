#pragma once
// A web server running in its own thread on a free loopback port with a temporary root,
// and the clients the tests drive it with: curl, and raw sockets for what curl cannot say.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "eventwait.h"
#include "rwebserver.h"

struct CurlResult {
  int exitCode = -1;
  QByteArray out;
};

inline CurlResult Curl(const QStringList& args, int timeoutMs = 60000) {
  QProcess curl;
  curl.start("curl", QStringList{"-s", "--max-time", "30"} + args);
  CurlResult result;
  if (!curl.waitForFinished(timeoutMs)) {
    curl.kill();
    curl.waitForFinished();
    return result;
  }
  result.exitCode = curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
  result.out = curl.readAllStandardOutput();
  return result;
}

// Sends `parts` on one connection with `gapMs` between them and returns everything the
// server sent until it closed the connection.
inline QByteArray RawExchange(int port, const QList<QByteArray>& parts, int gapMs = 0) {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", static_cast<quint16>(port));
  if (!socket.waitForConnected(5000)) return "no connection";
  for (const QByteArray& part : parts) {
    if (socket.state() != QAbstractSocket::ConnectedState) break;  // the server closed it
    socket.write(part);
    socket.waitForBytesWritten(5000);
    if (gapMs > 0) QThread::msleep(static_cast<unsigned long>(gapMs));  // the client's pace is the behaviour
  }
  QByteArray answer;
  QDeadlineTimer deadline(15000);
  while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    socket.waitForReadyRead(100);
    answer += socket.readAll();
  }
  return answer + socket.readAll();
}

class LiveServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "v46web_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    QLoggingCategory::setFilterRules("v46.web.debug=false");
  }

  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    mRoot = mTemp.path() + "/www";
    ASSERT_TRUE(QDir().mkpath(mRoot));
    WriteFile("index.html", "<html><body>index</body></html>\n");
    mServer = std::make_unique<webserver>(0, mRoot);
    mServer->SetListenAddress(QHostAddress::LocalHost);
    mServer->SetUploadFile(mTemp.path() + "/picture.jpg", webserver::kDefaultMaxUploadBytes);
    mServer->StartThread();
    WaitUntil([&] { return mServer->ListeningPort() != 0; }, 10000);
    mPort = mServer->ListeningPort();
    ASSERT_GT(mPort, 0);
  }

  void TearDown() override {
    if (mServer) mServer->StopThread();
  }

  void WriteFile(const QString& relPath, const QByteArray& data) {
    const QString path = mRoot + "/" + relPath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }

  QString Url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(mPort).arg(path);
  }

  // Waits until the server holds no connection any more.
  bool WaitNoConnections(int timeoutMs = 10000) {
    return WaitUntil([&] { return mServer->ConnectionCount() == 0; }, timeoutMs);
  }

  QTemporaryDir mTemp;
  QString mRoot;
  std::unique_ptr<webserver> mServer;
  int mPort = 0;
};
