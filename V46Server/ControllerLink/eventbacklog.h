#pragma once
#include <atomic>

// Event messages that the controller threads handed to the core and that the core has not
// handled yet. A controller thread reads no further events while the backlog is full, so a
// burst waits in the controllers' own memory and the server's stays small and warm.
class EventBacklog {
 public:
  explicit EventBacklog(int limit) : mLimit(limit) {}
  void Posted() { mPending.fetch_add(1, std::memory_order_relaxed); }
  void Handled() { mPending.fetch_sub(1, std::memory_order_relaxed); }
  bool Full() const { return mPending.load(std::memory_order_relaxed) >= mLimit; }
  int Pending() const { return mPending.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> mPending{0};
  const int mLimit;
};
