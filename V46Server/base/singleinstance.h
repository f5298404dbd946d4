#pragma once
#include <QString>

// The guard that keeps a second server from running at the same time on this machine: an
// exclusive lock on the file "V46ServerRun.lock" in the temporary directory, held while the
// process lives. The kernel lets go of it when the process ends, however it ends, so a
// killed instance never stops a new start; and a lock on a named file cannot be mistaken
// for another program's, as a System V key made from a file's inode can.
class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(const QString& directory = QString());  // empty: the temporary directory
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
  enum Outcome { kHeld, kOtherInstance, kNoLockFile };
  // kHeld when this process now holds the guard; kOtherInstance when another instance still
  // holds it after `settleMs`; kNoLockFile when the lock file can be neither opened nor made
  // (errno tells why).
  Outcome Acquire(int settleMs = 2000);
  QString Path() const { return mPath; }

 private:
  QString mPath;
  int mFd = -1;
};
