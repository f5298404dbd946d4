#pragma once
// The end of a writer's own thread: the stop flag set under the lock the thread waits with
// (so the thread cannot miss it between its test and its wait), the thread woken, and
// joined once it has written what was pending.
#include <condition_variable>
#include <mutex>
#include <thread>

inline void StopAndJoin(std::mutex& mutex, std::condition_variable& wake, bool& stop, std::thread& thread) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  wake.notify_one();
  if (thread.joinable()) thread.join();
}
