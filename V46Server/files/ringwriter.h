#pragma once
// Writes the ring's saves to SaveProtQue.dat from a thread of its own, so that the worker
// that saves events never waits for the file. The writer takes every save pending at once
// and writes them as one batch; the file reaches the disk at most a sync period after.
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "backgroundsync.h"
#include "ringfile.h"
#include "ringwritten.h"

class RingWriter {
 public:
  explicit RingWriter(int syncPeriodMs);
  ~RingWriter();  // writes what is pending, syncs it, then stops the thread
  RingWriter(const RingWriter&) = delete;
  RingWriter& operator=(const RingWriter&) = delete;

  // Later saves go to `path`; those before it to the file named before.
  void SetPath(const QString& path);
  // Makes the file now when it is missing, so that the first events find it; returns once
  // that was tried.
  void OpenNow();
  // Returns the save's number in the order of saves (1 for the first).
  uint64_t Append(const RTO_EVENT_STATE_BUFFER& slot);
  // The saves appended so far are written without waiting for further ones to join them.
  void WriteNow();
  // Returns once every save appended so far went to the file (or failed to).
  void WaitWritten();
  int Flushes() const { return mSync.Flushes(); }
  // How far the file has got, for those that must not go ahead of it.
  RingWrittenMark* WrittenMark() { return &mMark; }

 private:
  static constexpr int kGatherMs = 2;
  // A batch this big is written at once: the worker stops taking events while 256 of them
  // wait for the file, so gathering on would only leave it idle.
  static constexpr size_t kFullBatch = 128;
  // A batch the file did not take is tried again after this pause.
  static constexpr int kRetryMs = 250;

  void Run();
  void WaitForBatch(std::unique_lock<std::mutex>& lock);
  bool WriteBatch(std::unique_lock<std::mutex>& lock);
  void KeepUnwritten(std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded);

  BackgroundSync mSync;  // destroyed last: it syncs the final batch
  RingWrittenMark mMark;
  RingFile mFile;        // the writer thread's alone
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mWrittenChanged;
  // At most a ring's worth of saves wait: an older one that the ring would overwrite
  // before the batch ends is dropped and counted.
  std::deque<RTO_EVENT_STATE_BUFFER> mPending;
  uint64_t mSuperseded = 0;
  bool mHurry = false;  // WriteNow: the batch is written without gathering
  uint64_t mAppended = 0;
  uint64_t mWritten = 0;  // tried
  uint64_t mStored = 0;   // in the file
  bool mRetry = false;    // mPending starts with saves the file did not take
  bool mOpenAsked = false;
  QString mPath;
  bool mPathChanged = false;
  bool mStop = false;
  std::thread mThread;
};
