#include "ringwriter.h"

#include <chrono>
#include <pthread.h>

#include "threadstop.h"

RingWriter::RingWriter(int syncPeriodMs) : mSync(syncPeriodMs), mThread([this] { Run(); }) {}

RingWriter::~RingWriter() { StopAndJoin(mMutex, mWake, mStop, mThread); }

void RingWriter::SetPath(const QString& path) {
  WaitWritten();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mPath = path;
    mPathChanged = true;
  }
  mSync.SetPath(path);
  mWake.notify_one();
}

void RingWriter::OpenNow() {
  std::unique_lock<std::mutex> lock(mMutex);
  mOpenAsked = true;
  mWake.notify_one();
  mWrittenChanged.wait(lock, [this] { return !mOpenAsked; });
}

uint64_t RingWriter::Append(const RTO_EVENT_STATE_BUFFER& slot) {
  bool wake = false;
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending.size() >= RingLayout::kSlots) {
      mPending.pop_front();
      ++mSuperseded;
    }
    mPending.push_back(slot);
    // The first save wakes the writer, which then gathers; a full batch ends the gathering.
    wake = mPending.size() == 1 || mPending.size() == kFullBatch;
    number = ++mAppended;
  }
  if (wake) mWake.notify_one();
  return number;
}

void RingWriter::WriteNow() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending.empty()) return;
    mHurry = true;
  }
  mWake.notify_one();
}

void RingWriter::WaitWritten() {
  std::unique_lock<std::mutex> lock(mMutex);
  const uint64_t target = mAppended;
  mWrittenChanged.wait(lock, [&] { return mWritten >= target; });
}

void RingWriter::Run() {
  pthread_setname_np(pthread_self(), "RingWriter");
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    WaitForBatch(lock);
    if (mPathChanged) {
      mFile.SetPath(mPath);
      mPathChanged = false;
    }
    if (mOpenAsked) {
      mFile.Open();
      mOpenAsked = false;
      mWrittenChanged.notify_all();
    }
    // At the stop a failing file is tried once more; what it does not take stays with the
    // controllers, which were not told it was received.
    if (!mPending.empty()) {
      if (!WriteBatch(lock) && mStop) return;
    } else if (mStop) {
      return;
    }
  }
}

void RingWriter::WaitForBatch(std::unique_lock<std::mutex>& lock) {
  mWake.wait(lock, [this] { return mStop || mPathChanged || mOpenAsked || !mPending.empty(); });
  if (mRetry) {
    // A file that failed is not tried at every save: the controllers wait meanwhile.
    mWake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return mStop || mPathChanged || mOpenAsked; });
    return;
  }
  // The saves of a burst that follow within a moment join the batch: fewer writes and
  // wake-ups, at a cost far below the sync period.
  mWake.wait_for(lock, std::chrono::milliseconds(kGatherMs),
                 [this] { return mStop || mHurry || mOpenAsked || mPending.size() >= kFullBatch; });
  mHurry = false;
}

bool RingWriter::WriteBatch(std::unique_lock<std::mutex>& lock) {
  std::deque<RTO_EVENT_STATE_BUFFER> batch;
  batch.swap(mPending);
  const uint64_t superseded = mSuperseded;
  const uint64_t through = mAppended;
  mSuperseded = 0;
  lock.unlock();  // the worker saves on meanwhile
  const bool stored = mFile.Append(batch, superseded);
  if (stored) mSync.MarkChanged();
  lock.lock();
  // A failed write lets the events go to the clients all the same (an alarm is never held
  // for the file), but the batch stays to be written, and the controllers keep its records.
  if (stored) mStored = through;
  else KeepUnwritten(batch, superseded);
  mRetry = !stored;
  const uint64_t storedThrough = mStored;
  lock.unlock();
  mMark.Advance(through, storedThrough);
  lock.lock();
  mWritten = through;
  mWrittenChanged.notify_all();
  return stored;
}

// The batch goes back before the saves that came meanwhile, and of them all at most a
// ring's worth stays: the oldest would be overwritten by the others anyway.
void RingWriter::KeepUnwritten(std::deque<RTO_EVENT_STATE_BUFFER>& batch, uint64_t superseded) {
  batch.insert(batch.end(), mPending.begin(), mPending.end());
  mPending.swap(batch);
  mSuperseded += superseded;
  while (mPending.size() > static_cast<size_t>(RingLayout::kSlots)) {
    mPending.pop_front();
    ++mSuperseded;
  }
}
