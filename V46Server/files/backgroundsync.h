#pragma once
// Flushes one file to the disk from a thread of its own, at most one period after it was
// marked changed: the writer never waits for the disk, and everything written more than
// about a period before a power loss is on the disk.
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class BackgroundSync {
 public:
  explicit BackgroundSync(int periodMs);
  ~BackgroundSync();  // flushes what is still pending, then stops the thread
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  void SetPath(const QString& path);
  void MarkChanged();
  // How many flushes were made (tests).
  int Flushes() const;

 private:
  void Run();
  void Flush(const QByteArray& path);

  const int mPeriodMs;
  mutable std::mutex mMutex;
  std::condition_variable mWake;
  QByteArray mPath;
  bool mChanged = false;
  bool mStop = false;
  int mFlushes = 0;
  std::thread mThread;
};
