#include "ringwritten.h"

#include <algorithm>

void RingWrittenMark::Advance(uint64_t through) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mWritten.store(through, std::memory_order_release);
    if (mWake && through >= mWaitFor) wake.swap(mWake);
    WakeThoseDone();
  }
  if (wake) wake();
}

bool RingWrittenMark::WrittenOrWake(uint64_t seq, std::function<void()> wake) {
  if (Written() >= seq) return true;
  std::lock_guard<std::mutex> lock(mMutex);
  // Tested again under the lock: an Advance in between would not see this waiter.
  if (mWritten.load(std::memory_order_relaxed) >= seq) return true;
  mWaitFor = seq;
  mWake = std::move(wake);
  return false;
}

bool RingWrittenMark::WaitUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  std::unique_lock<std::mutex> lock(mMutex);
  Waiter self{done, {}};
  mWaiters.push_back(&self);
  mAnyWaiter = true;  // before the test under the lock: a change after it is looked at
  const bool held = self.woken.wait_for(lock, std::chrono::milliseconds(ms), done);
  mWaiters.erase(std::find(mWaiters.begin(), mWaiters.end(), &self));
  mAnyWaiter = !mWaiters.empty();
  return held;
}

void RingWrittenMark::Touch() {
  if (!mAnyWaiter) return;
  std::lock_guard<std::mutex> lock(mMutex);
  WakeThoseDone();
}

void RingWrittenMark::WakeThoseDone() {
  for (Waiter* w : mWaiters)
    if (w->done()) w->woken.notify_one();
}
