#pragma once
// How far the ring writer has got: the number of saves in SaveProtQue.dat (or whose write
// failed), counted from the start. The client server sends a numbered event only once its
// save is in the file, so that a client never has an event a kill could take from the ring.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class RingWrittenMark {
 public:
  uint64_t Written() const { return mWritten.load(std::memory_order_acquire); }
  // The writer thread: every save up to `through` is written.
  void Advance(uint64_t through);
  // True when save `seq` is written; otherwise `wake` is called, in the writer's thread,
  // once it is. There is one waiter: a later call replaces the wait of an earlier one.
  bool WrittenOrWake(uint64_t seq, std::function<void()> wake);

 private:
  std::atomic<uint64_t> mWritten{0};
  std::mutex mMutex;
  uint64_t mWaitFor = 0;
  std::function<void()> mWake;
};
