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
    mWake.wait(lock, [this] { return mStop || mPathChanged || !mPending.empty(); });
    // The saves of a burst that follow within a moment join the batch: fewer writes and
    // wake-ups, at a cost far below the sync period.
    mWake.wait_for(lock, std::chrono::milliseconds(kGatherMs),
                   [this] { return mStop || mHurry || mPending.size() >= kFullBatch; });
    mHurry = false;
    if (mPathChanged) {
      mFile.SetPath(mPath);
      mPathChanged = false;
    }
    if (!mPending.empty()) WriteBatch(lock);
    else if (mStop) return;
  }
}

void RingWriter::WriteBatch(std::unique_lock<std::mutex>& lock) {
  std::deque<RTO_EVENT_STATE_BUFFER> batch;
  batch.swap(mPending);
  const uint64_t superseded = mSuperseded;
  const uint64_t through = mAppended;
  mSuperseded = 0;
  lock.unlock();  // the worker saves on meanwhile
  if (mFile.Append(batch, superseded)) mSync.MarkChanged();
  batch.clear();
  // A failed write lets the events go all the same: an alarm is never held for the file.
  mMark.Advance(through);
  lock.lock();
  mWritten = through;
  mWrittenChanged.notify_all();
}
