#include "ringwritten.h"

void RingWrittenMark::Advance(uint64_t through) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mWritten.store(through, std::memory_order_release);
    if (mWake && through >= mWaitFor) wake.swap(mWake);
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
