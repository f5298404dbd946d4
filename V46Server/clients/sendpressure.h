#pragma once
// Whether the client server can take more events. The worker stops taking the controller
// threads' messages while the frames it posted wait in the client server beyond a bound,
// or while a connection that reads holds more than its share; the controller threads then
// find their backlog full and leave further events in the controllers. The client server
// wakes the worker once there is room again. Every counter is safe from any thread.
#include <QtGlobal>
#include <atomic>
#include <functional>

class SendPressure {
 public:
  // Frames posted and not yet taken by the client server (all connections together).
  static constexpr qint64 kPipeBytes = 16 << 20;
  // Events announced to the client server (ring saves) that it has not passed yet.
  static constexpr int kPipeEvents = 256;

  // `wakeWorker` is called, in the client server's thread, when the worker held back and
  // there is room again.
  explicit SendPressure(std::function<void()> wakeWorker) : mWake(std::move(wakeWorker)) {}

  void FramePosted(qint64 bytes) { mPipeBytes += bytes; }
  void FrameTaken(qint64 bytes);
  void EventPosted() { ++mPipeEvents; }
  void EventTaken();
  // A reading connection has come to hold more than its share, or no longer does.
  void ConnectionBehind() { ++mBehind; }
  void ConnectionCaughtUp();

  // The worker, before each batch of controller messages: true when it is to hold back;
  // it is then woken once it need not.
  bool HoldBack();

 private:
  bool Full() const;
  bool Room() const;  // with hysteresis: half the bounds
  void WakeIfRoom();

  std::function<void()> mWake;
  std::atomic<qint64> mPipeBytes{0};
  std::atomic<int> mPipeEvents{0};
  std::atomic<int> mBehind{0};
  std::atomic<bool> mWaiting{false};
};
