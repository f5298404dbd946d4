#include "ringwriter.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>

#include "lastingproblems.h"
#include "threadstop.h"

namespace {
constexpr size_t kFileEvents = RingLayout::kSlots - 1;  // the head's slot stays free
std::atomic<int> gWriters{0};
}  // namespace

RingWriter::RingWriter(int syncPeriodMs)
    : mSync(syncPeriodMs), mProblemKey("ring writer " + QString::number(++gWriters)), mThread([this] { Run(); }) {}

RingWriter::~RingWriter() { StopAndJoin(mMutex, mWake, mStop, mThread); }

void RingWriter::SetPath(const QString& path) {
  WaitWritten();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mPath = path;
    mPathChanged = true;
    mNextTry = Clock::now();  // a failing ring tries the new file at once
  }
  mSync.SetPath(path);
  mWake.notify_one();
}

void RingWriter::Seed(const QList<RTO_EVENT_STATE_BUFFER*>& held) {
  std::lock_guard<std::mutex> lock(mMutex);
  mMemory.clear();
  for (int i = std::max(0, held.size() - static_cast<int>(kFileEvents)); i < held.size(); ++i)
    mMemory.push_back(*held[i]);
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
    mMemory.push_back(slot);
    if (mMemory.size() > kFileEvents) mMemory.pop_front();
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
    WaitForWork(lock);
    if (mPathChanged) {
      mFile.SetPath(mPath);
      mPathChanged = false;
    }
    if (mOpenAsked) {
      lock.unlock();
      const bool opened = mFile.Open();
      lock.lock();
      if (!opened) Settle(lock, false);
      mOpenAsked = false;
      mWrittenChanged.notify_all();
    }
    if (mFailing) {
      // At the stop a failing file is tried once more.
      if (mStop || Clock::now() >= mNextTry) {
        uint64_t through = 0;
        const bool stored = RewriteFromMemory(lock, through);
        Settle(lock, stored);
        Finish(lock, through);
      } else {
        PassOn(lock);
      }
      if (mStop) return;
    } else if (!mPending.empty()) {
      WriteBatch(lock);
    } else if (mStop) {
      return;
    }
  }
}

void RingWriter::WaitForWork(std::unique_lock<std::mutex>& lock) {
  const auto ready = [this] { return mStop || mPathChanged || mOpenAsked || !mPending.empty(); };
  if (mFailing) {
    // New saves go on at once; the file is tried at its pace.
    mWake.wait_until(lock, mNextTry, ready);
    return;
  }
  mWake.wait(lock, ready);
  // The saves of a burst that follow within a moment join the batch: fewer writes and
  // wake-ups, at a cost far below the sync period.
  mWake.wait_for(lock, std::chrono::milliseconds(kGatherMs),
                 [this] { return mStop || mHurry || mOpenAsked || mPending.size() >= kFullBatch; });
  mHurry = false;
}

void RingWriter::WriteBatch(std::unique_lock<std::mutex>& lock) {
  std::deque<RTO_EVENT_STATE_BUFFER> batch;
  batch.swap(mPending);
  const uint64_t superseded = mSuperseded;
  mSuperseded = 0;
  uint64_t through = mAppended;
  lock.unlock();  // the worker saves on meanwhile
  bool stored = mFile.Append(batch, superseded);
  if (stored) mSync.MarkChanged();
  lock.lock();
  // The file may hold part of the batch now: what it is retried with is the whole ring.
  for (int retry = 0; !stored && retry < kQuickRetries; ++retry) {
    mWake.wait_for(lock, std::chrono::milliseconds(kQuickRetryMs), [this] { return mStop; });
    stored = RewriteFromMemory(lock, through);
  }
  Settle(lock, stored);
  Finish(lock, through);
}

// The saves pending are in the memory copy that goes to the file: they count as written
// with it.
bool RingWriter::RewriteFromMemory(std::unique_lock<std::mutex>& lock, uint64_t& through) {
  const std::deque<RTO_EVENT_STATE_BUFFER> memory = mMemory;
  through = mAppended;
  mPending.clear();
  mSuperseded = 0;
  lock.unlock();
  const bool stored = mFile.Rewrite(memory);
  if (stored) mSync.MarkChanged();
  lock.lock();
  return stored;
}

void RingWriter::PassOn(std::unique_lock<std::mutex>& lock) {
  mPending.clear();
  mSuperseded = 0;
  Finish(lock, mAppended);
}

void RingWriter::Settle(std::unique_lock<std::mutex>& lock, bool stored) {
  if (!stored) mNextTry = Clock::now() + std::chrono::milliseconds(kRetryMs);
  if (stored != mFailing) return;  // no change
  mFailing = !stored;
  const QString path = mPath;
  const QString why = mFile.LastError();
  lock.unlock();  // the log and the console take locks of their own
  if (!stored) {
    LastingProblemBegins(mProblemKey, path + " cannot be written (" + why +
                                          "): the events go on from memory only, and a restart would lose "
                                          "them from the ring; it is tried again every " +
                                          QString::number(kRetryMs) + " ms");
  } else {
    LastingProblemEnds(mProblemKey, path + " can be written again: it holds the events kept in memory meanwhile");
  }
  lock.lock();
}

void RingWriter::Finish(std::unique_lock<std::mutex>& lock, uint64_t through) {
  lock.unlock();
  mMark.Advance(through);
  lock.lock();
  mWritten = through;
  mWrittenChanged.notify_all();
}
