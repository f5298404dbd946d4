#pragma once
// How far the ring writer has got, counted in saves from the start: those that went to
// SaveProtQue.dat, or on without it once the writer gave up on a file that fails
// (ringwriter.h). The client server sends a numbered event, and a controller is told its
// records were received, only once the save got that far: a kill never takes an event a
// client has or a controller let go of from a ring that works, while an alarm is not held
// for a disk that fails.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class RingWrittenMark {
 public:
  uint64_t Written() const { return mWritten.load(std::memory_order_acquire); }
  // The writer thread: every save up to `through` is written (or passed on).
  void Advance(uint64_t through);
  // True when save `seq` is written; otherwise `wake` is called, in the writer's thread,
  // once it is. There is one waiter: a later call replaces the wait of an earlier one.
  bool WrittenOrWake(uint64_t seq, std::function<void()> wake);
  // Any thread: waits at most `ms` until `done` holds, tested again whenever the mark
  // advances or Touch is called, and woken only once it holds; true then. `done` reads only
  // atomics.
  bool WaitUntil(const std::function<bool()>& done, int ms);
  // What a waiter waits for may hold now (the core handled what it posted): it is tested.
  void Touch();

 private:
  struct Waiter {
    const std::function<bool()>& done;
    std::condition_variable woken;
  };
  void WakeThoseDone();  // under mMutex

  std::atomic<uint64_t> mWritten{0};
  std::mutex mMutex;
  uint64_t mWaitFor = 0;
  std::function<void()> mWake;
  std::vector<Waiter*> mWaiters;   // under mMutex
  std::atomic<bool> mAnyWaiter{false};
};
