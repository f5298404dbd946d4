#include "singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Read access is enough for the lock, so a server of another user can share the file. An
// existing file is opened without O_CREAT: in a sticky directory such as /tmp the kernel
// refuses O_CREAT on another user's file.
int OpenLockFile(const QByteArray& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;  // made meanwhile by another start: open it
  }
  return -1;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& directory)
    : mPath((directory.isEmpty() ? QDir::tempPath() : directory) + "/V46ServerRun.lock") {}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (mFd >= 0) ::close(mFd);  // lets go of the lock; the file stays for the next start
}

SingleInstanceGuard::Outcome SingleInstanceGuard::Acquire(int settleMs) {
  if (mFd >= 0) return kHeld;
  const int fd = OpenLockFile(QFile::encodeName(mPath));
  if (fd < 0) return kNoLockFile;
  // A killed instance lets go once it is wholly gone, which can take a moment (a thread
  // still in the kernel); a running one holds on.
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EINTR && (errno != EWOULDBLOCK || waited.elapsed() >= settleMs)) {
      const int why = errno;
      ::close(fd);
      errno = why;
      return why == EWOULDBLOCK ? kOtherInstance : kNoLockFile;
    }
    if (errno == EWOULDBLOCK) QThread::msleep(50);
  }
  mFd = fd;
  return kHeld;
}
