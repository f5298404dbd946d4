#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Event messages that the controller threads handed to the core and that the core has not
// handled yet. A controller thread reads no further events while the backlog is full, so a
// burst waits in the controllers' own memory and the server's stays small and warm.
class EventBacklog {
 public:
  explicit EventBacklog(int limit) : mLimit(limit), mResume(limit / 2) {}

  void Posted() { ++mPending; }
  // The core handled one: a controller thread that waits for room is woken once the
  // backlog is down to half its limit.
  void Handled() {
    if (--mPending == mResume && mWaiters > 0) {
      std::lock_guard<std::mutex> lock(mMutex);
      mRoom.notify_all();
    }
  }
  bool Full() const { return mPending >= mLimit; }
  int Pending() const { return mPending; }
  // Waits at most `ms` for room; true when there is room.
  bool WaitForRoom(int ms) {
    if (!Full()) return true;
    std::unique_lock<std::mutex> lock(mMutex);
    ++mWaiters;
    mRoom.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mPending <= mResume; });
    --mWaiters;
    return !Full();
  }

 private:
  std::atomic<int> mPending{0};
  std::atomic<int> mWaiters{0};
  const int mLimit, mResume;
  std::mutex mMutex;
  std::condition_variable mRoom;
};
