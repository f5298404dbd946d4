#include "serverprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void CopyTree(const QString& from, const QString& to) {
  QDir src(from);
  if (!src.exists()) return;
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + "/" + src.relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
}

// A server whose test process dies (a ctest time-out, an abort) must not live on holding
// port 8081 for every test after it: the kernel kills it with its parent. A server run as
// another user changes its credentials first (which would clear that setting).
class ChildOfTheTest : public QProcess {
 public:
  ChildOfTheTest(bool otherUser, uid_t uid, gid_t gid, int fileLimit)
      : mOtherUser(otherUser), mUid(uid), mGid(gid), mFileLimit(fileLimit) {}

 protected:
  void setupChildProcess() override {
    if (mFileLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(mFileLimit), static_cast<rlim_t>(mFileLimit)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (mOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(mGid) != 0 || ::setuid(mUid) != 0)) ::_exit(126);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  }

 private:
  bool mOtherUser;
  uid_t mUid;
  gid_t mGid;
  int mFileLimit;
};

// Qt keeps the key files of the server's single-instance guard in the temporary directory.
// The servers of one test process share one of their own: servers of other test processes,
// in IPC namespaces of their own, would otherwise remove and make again the files that the
// guard's keys are derived from while this test's server starts.
QString GuardKeyDirectory() {
  static QTemporaryDir dir;
  static const QString path = [] {
    ::chmod(QFile::encodeName(dir.path()).constData(), 01777);  // like /tmp: also for a server run as another user
    return dir.path();
  }();
  return path;
}

bool GiveTree(const QString& dir, uid_t uid, gid_t gid) {
  bool ok = ::chown(QFile::encodeName(dir).constData(), uid, gid) == 0;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
  return ok;
}

}  // namespace

ServerProcess::ServerProcess(const QString& dir, const QString& binary) {
  if (dir.isEmpty()) {
    mTemp = std::make_unique<QTemporaryDir>();
    mDir = mTemp->path();
  } else {
    mDir = dir;
    QDir().mkpath(mDir);
  }
  const QString bin = mDir + "/V46Server";
  if (!QFileInfo::exists(bin)) {
    QFile::copy(binary.isEmpty() ? QString(V46SERVER_BIN) : binary, bin);
    QFile(bin).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CopyTree(V46SERVER_DATA_DIR, mDir);
  }
}

ServerProcess::~ServerProcess() {
  if (IsRunning()) {
    Stop(SIGTERM, 5000);
    if (IsRunning()) Kill9();
  }
}

void ServerProcess::WriteFile(const QString& relPath, const QByteArray& data) {
  const QString path = mDir + "/" + relPath;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(data);
}

QByteArray ServerProcess::ReadFile(const QString& relPath) const {
  QFile f(mDir + "/" + relPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ServerProcess::PortAccepts(quint16 port) {
  QTcpSocket s;
  s.connectToHost("127.0.0.1", port);
  bool ok = s.waitForConnected(200);
  s.abort();
  return ok;
}

bool ServerProcess::RunAs(uid_t uid, gid_t gid) {
  if (::geteuid() != 0 || !GiveTree(mDir, uid, gid)) return false;
  mUid = uid;
  mGid = gid;
  mOtherUser = true;
  return true;
}

bool ServerProcess::Start(const QStringList& args, bool waitForPort, int timeoutMs) {
  mProcess = std::make_unique<ChildOfTheTest>(mOtherUser, mUid, mGid, mFileLimit);
  mProcess->setWorkingDirectory(mDir);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", GuardKeyDirectory());
  mProcess->setProcessEnvironment(environment);
  mProcess->start(mDir + "/V46Server", args);
  if (!mProcess->waitForStarted(5000)) return false;
  if (!waitForPort) return true;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (PortAccepts()) return true;
    // Waiting on the process (not sleeping) is what lets it notice that the server ended.
    if (mProcess->waitForFinished(50) || !IsRunning()) {
      std::fprintf(stderr, "V46Server ended at its start (exit %d): %s\n", mProcess->exitCode(),
                   (Stdout().right(1000) + Stderr().right(3000)).constData());
      return false;
    }
  }
  return false;
}

int ServerProcess::RunToEnd(const QStringList& args, int timeoutMs) {
  if (!Start(args, false)) return -3;
  if (!mProcess->waitForFinished(timeoutMs)) return -2;
  Stdout();
  Stderr();
  return mProcess->exitStatus() == QProcess::NormalExit ? static_cast<signed char>(mProcess->exitCode()) : -4;
}

int ServerProcess::Stop(int sig, int timeoutMs) {
  if (!IsRunning()) return ExitCode();
  ::kill(static_cast<pid_t>(mProcess->processId()), sig);
  if (!mProcess->waitForFinished(timeoutMs)) return -2;
  Stdout();
  Stderr();
  return mProcess->exitCode();
}

void ServerProcess::Kill9() {
  if (!IsRunning()) return;
  ::kill(static_cast<pid_t>(mProcess->processId()), SIGKILL);
  mProcess->waitForFinished(5000);
}

bool ServerProcess::IsRunning() const { return mProcess && mProcess->state() != QProcess::NotRunning; }

qint64 ServerProcess::Pid() const { return mProcess ? mProcess->processId() : 0; }

QByteArray ServerProcess::Stdout() {
  if (mProcess) mOut += mProcess->readAllStandardOutput();
  return mOut;
}

QByteArray ServerProcess::Stderr() {
  if (mProcess) mErr += mProcess->readAllStandardError();
  return mErr;
}

void ServerProcess::TakeOutput() {
  if (!mProcess) return;
  mProcess->waitForReadyRead(0);
  Stdout();
  Stderr();
}

bool ServerProcess::WaitForStdout(const QByteArray& text, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (Stdout().contains(text)) return true;
    if (mProcess) mProcess->waitForReadyRead(50);
  }
  return Stdout().contains(text);
}
