#pragma once
// Runs the real V46Server in a fresh temporary directory holding a copy of the binary
// (the server keeps its files beside its executable). Tests that use it take the ctest
// resource lock "port8081".
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

class ServerProcess {
 public:
  // `dir` empty: a fresh temporary directory; otherwise that directory (kept). `binary`
  // empty: the server of this build; otherwise that server binary (benchmarks compare
  // builds).
  explicit ServerProcess(const QString& dir = QString(), const QString& binary = QString());
  ~ServerProcess();

  QString Dir() const { return mDir; }
  QString ConfigDir(bool demo = false) const { return mDir + (demo ? "/Config/Demo" : "/Config"); }
  QString LogDir() const { return mDir + "/Log"; }
  // Writes a file below the program directory before the start (directories created).
  void WriteFile(const QString& relPath, const QByteArray& data);
  QByteArray ReadFile(const QString& relPath) const;

  // The descriptor limit (soft and hard) of the servers started from now on; 0: the test's.
  void SetFileLimit(int descriptors) { mFileLimit = descriptors; }
  // Later starts run the server as that user and group; its directory is given to them.
  // False when that cannot be done (the test does not run as root).
  bool RunAs(uid_t uid, gid_t gid);

  // Starts the server; with waitForPort it returns once port 8081 accepts connections
  // (false when the process ended first or the time ran out).
  bool Start(const QStringList& args = {}, bool waitForPort = true, int timeoutMs = 15000);
  // Runs the server to its end and returns its exit code (-2 when it did not end in time).
  int RunToEnd(const QStringList& args, int timeoutMs = 15000);
  // Sends `sig` and waits for the end; returns the exit code, -2 on time-out.
  int Stop(int sig, int timeoutMs = 10000);
  void Kill9();
  bool IsRunning() const;
  qint64 Pid() const;
  int ExitCode() const { return mProcess ? mProcess->exitCode() : -1; }
  QProcess::ExitStatus ExitStatus() const { return mProcess->exitStatus(); }
  QByteArray Stdout();
  QByteArray Stderr();
  // Takes what the server wrote so far into Stdout() and Stderr(): a test that makes a
  // talkative server (demo mode) write a lot calls it now and then, so that the server
  // never blocks on a full pipe.
  void TakeOutput();
  // Waits until standard output holds `text`.
  bool WaitForStdout(const QByteArray& text, int timeoutMs = 10000);

  static bool PortAccepts(quint16 port = 8081);

 private:
  std::unique_ptr<QTemporaryDir> mTemp;
  QString mDir;
  std::unique_ptr<QProcess> mProcess;
  QByteArray mOut, mErr;
  int mFileLimit = 0;
  uid_t mUid = 0;
  gid_t mGid = 0;
  bool mOtherUser = false;
};
