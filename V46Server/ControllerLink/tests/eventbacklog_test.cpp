#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "eventbacklog.h"

// A full backlog holds a waiting controller thread until the core has handled half of it,
// or until the wait's time is up; with room it does not wait at all.
TEST(EventBacklog, FullHoldsTheWaiterUntilHalfIsHandled) {
  using namespace std::chrono;
  EventBacklog backlog(8);
  EXPECT_TRUE(backlog.WaitForRoom(0));
  for (int i = 0; i < 8; ++i) backlog.Posted();
  const auto t0 = steady_clock::now();
  EXPECT_FALSE(backlog.WaitForRoom(30));  // the wait's own time-out is the behaviour
  EXPECT_GE(steady_clock::now() - t0, milliseconds(30));

  std::thread core([&] {
    for (int i = 0; i < 4; ++i) {
      // A thread blocked in a wait marks nothing: the pauses give a waiter woken too early
      // the time to be seen.
      std::this_thread::sleep_for(milliseconds(20));
      backlog.Handled();
    }
  });
  const auto t1 = steady_clock::now();
  EXPECT_TRUE(backlog.WaitForRoom(5000));
  const int pendingAtWake = backlog.Pending();
  const auto waited = steady_clock::now() - t1;
  core.join();
  EXPECT_LE(pendingAtWake, 4);  // not woken by the first ones handled
  EXPECT_LT(waited, milliseconds(2000));
}
