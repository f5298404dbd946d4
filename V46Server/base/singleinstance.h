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
  // True when this process now holds the guard; false when another instance still holds it
  // after `settleMs` (or the lock file can be neither opened nor made).
  bool Acquire(int settleMs = 2000);

 private:
  QString mPath;
  int mFd = -1;
};
