#pragma once
// Thread messages for one receiving thread, kept in order under one lock. The receiver is
// woken once for all the messages posted while it has not yet taken the earlier ones,
// rather than once per message (a queued event with its allocation, lock and wake-up
// each), and takes them in batches.
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "critsec.h"

class MessagePipe {
 public:
  struct Message {
    long mes, w, l, id;
  };

  // `wake` is called, in the posting thread, when the pipe turns from empty to holding a
  // message; the receiver then takes messages until none is left.
  // `drop` frees what a message owns that is still in the pipe when the pipe goes (a stop):
  // FreePayloadOf (threadpayload.h) with the numbers the pipe carries.
  using Drop = void (*)(long mes, long w, long l);
  explicit MessagePipe(std::function<void()> wake, Drop drop = nullptr) : mWake(std::move(wake)), mDrop(drop) {}
  ~MessagePipe();
  MessagePipe(const MessagePipe&) = delete;
  MessagePipe& operator=(const MessagePipe&) = delete;

  // Any thread.
  void Post(const Message& m);
  // Takes up to `max` of the oldest messages. `more` tells that others remain: the
  // receiver is to come back for them, as no further wake-up is sent until it has taken
  // the last one.
  std::vector<Message> Take(size_t max, bool& more);
  // While held, posts are queued without waking the receiver; Release wakes it once for all
  // of them. A sender that posts many messages in one pass of its own holds the pipe for it.
  void Hold();
  void Release();

  // While one lives, the posts of its thread are kept back and go into each pipe at once,
  // under one hold of its lock and with at most one wake-up, when the outermost ends: a
  // sender that posts a burst in one pass of its own (a controller's batch of events) meets
  // the receiver and the other senders once, not at every message.
  class ThreadBatch {
   public:
    ThreadBatch();
    ~ThreadBatch();
    ThreadBatch(const ThreadBatch&) = delete;
    ThreadBatch& operator=(const ThreadBatch&) = delete;
  };

 private:
  void PostAll(const Message* messages, size_t count);

  std::function<void()> mWake;
  Drop mDrop;
  CCritSec mLock;
  std::deque<Message> mQueue;
  bool mWoken = false;  // a wake-up was sent and the receiver has not emptied the pipe since
  bool mHeld = false;
};
