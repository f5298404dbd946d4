/*
 * Runs one thread that wakes each period, or at once when stopped, and flushes the file when
 * MarkChanged was called since the last flush. The mutex guards the path, the changed and stop
 * flags, and the flush count shared with the writer.
 */
#include "backgroundsync.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "threadstop.h"

BackgroundSync::BackgroundSync(int periodMs) : mPeriodMs(periodMs), mThread([this] { Run(); }) {}

BackgroundSync::~BackgroundSync() { StopAndJoin(mMutex, mWake, mStop, mThread); }

void BackgroundSync::SetPath(const QString& path) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPath = QFile::encodeName(path);
}

void BackgroundSync::MarkChanged() {
  std::lock_guard<std::mutex> lock(mMutex);
  mChanged = true;
}

int BackgroundSync::Flushes() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mFlushes;
}

void BackgroundSync::Run() {
  pthread_setname_np(pthread_self(), "RingSync");
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    // The predicate ends the wait once mStop is set, and a pending change is still flushed on that
    // pass before the thread returns.
    mWake.wait_for(lock, std::chrono::milliseconds(mPeriodMs), [this] { return mStop; });
    if (mChanged && !mPath.isEmpty()) {
      mChanged = false;
      // The path is copied, so SetPath may change it while the flush runs unlocked.
      const QByteArray path = mPath;
      lock.unlock();  // the writer goes on meanwhile
      Flush(path);
      lock.lock();
      ++mFlushes;
    }
    if (mStop) return;
  }
}

// Any descriptor of the file flushes all of its written pages.
void BackgroundSync::Flush(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}
