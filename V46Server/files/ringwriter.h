#pragma once
// Writes the ring's saves to SaveProtQue.dat from a thread of its own, so that the worker
// that saves events never waits for the file. The writer takes every save pending at once
// and writes them as one batch; the file reaches the disk at most a sync period after.
//
// A file that cannot be written (not permitted, a full disk, an I/O error) never holds an
// event back for long: a failed batch is tried again a few times within a moment, then the
// saves count as written (the clients get them, the controllers let go of their records)
// and the events are in memory only. The writer keeps the latest ring's worth of saves,
// tries the file again at a slow pace, and once it can be written makes it hold those: the
// file then holds what the ring in memory holds. The start and the end of such a run of
// failures are said once each (base/lastingproblems.h).
#include <QList>
#include <QString>
#include <chrono>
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
  // The events the ring holds in memory at the start, oldest first: what the file is made to
  // hold, with the later saves, should it fail to take them.
  void Seed(const QList<RTO_EVENT_STATE_BUFFER*>& held);
  // Makes the file now when it is missing, so that the first events find it; returns once
  // that was tried.
  void OpenNow();
  // Returns the save's number in the order of saves (1 for the first).
  uint64_t Append(const RTO_EVENT_STATE_BUFFER& slot);
  // The saves appended so far are written without waiting for further ones to join them.
  void WriteNow();
  // Returns once every save appended so far went to the file (or was given up on for now).
  void WaitWritten();
  int Flushes() const { return mSync.Flushes(); }
  // How far the file has got, for those that must not go ahead of it.
  RingWrittenMark* WrittenMark() { return &mMark; }

  // A failed write is tried this many times more, this far apart, before the saves go on
  // without the file: an alarm waits at most about that long for a failing disk.
  static constexpr int kQuickRetries = 2;
  static constexpr int kQuickRetryMs = 50;
  // Then the file is tried again at this pace until it takes the ring.
  static constexpr int kRetryMs = 250;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kGatherMs = 2;
  // A batch this big is written at once: the worker stops taking events while 256 of them
  // wait for the file, so gathering on would only leave it idle.
  static constexpr size_t kFullBatch = 128;

  void Run();
  void WaitForWork(std::unique_lock<std::mutex>& lock);
  void WriteBatch(std::unique_lock<std::mutex>& lock);
  // The whole ring from memory into the file; `through`: the saves it holds then.
  bool RewriteFromMemory(std::unique_lock<std::mutex>& lock, uint64_t& through);
  // The saves pending go on without the file; it is tried again at the next retry.
  void PassOn(std::unique_lock<std::mutex>& lock);
  // Whether the file took the ring at the last try; a change is said once.
  void Settle(std::unique_lock<std::mutex>& lock, bool stored);
  // The saves through `through` went to the file or on without it.
  void Finish(std::unique_lock<std::mutex>& lock, uint64_t through);

  BackgroundSync mSync;  // destroyed last: it syncs the final batch
  RingWrittenMark mMark;
  RingFile mFile;        // the writer thread's alone
  const QString mProblemKey;  // this ring's failures, for base/lastingproblems.h
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mWrittenChanged;
  // At most a ring's worth of saves wait: an older one that the ring would overwrite
  // before the batch ends is dropped and counted.
  std::deque<RTO_EVENT_STATE_BUFFER> mPending;
  uint64_t mSuperseded = 0;
  // The latest saves, as many as the file holds: what it is made to hold after a failure.
  std::deque<RTO_EVENT_STATE_BUFFER> mMemory;
  bool mHurry = false;  // WriteNow: the batch is written without gathering
  uint64_t mAppended = 0;
  uint64_t mWritten = 0;  // went to the file or passed on without it
  bool mFailing = false;  // the file did not take the ring: the next write rewrites it whole
  Clock::time_point mNextTry;  // while failing
  bool mOpenAsked = false;
  QString mPath;
  bool mPathChanged = false;
  bool mStop = false;
  std::thread mThread;
};
