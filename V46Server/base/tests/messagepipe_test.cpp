#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "messagepipe.h"

// The receiver is woken once for a burst, takes the messages in order and in batches, and
// is woken again only for messages posted after it took the last one.
TEST(MessagePipe, OneWakeUpPerBurstAndOrderKept) {
  int wakes = 0;
  MessagePipe pipe([&] { ++wakes; });
  for (long i = 0; i < 5; ++i) pipe.Post({3, i, 0, 1000});
  EXPECT_EQ(wakes, 1);
  bool more = false;
  std::vector<MessagePipe::Message> got = pipe.Take(3, more);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(more);
  pipe.Post({3, 5, 0, 1000});
  EXPECT_EQ(wakes, 1);  // the receiver still has to come back
  for (const MessagePipe::Message& m : pipe.Take(10, more)) got.push_back(m);
  EXPECT_FALSE(more);
  ASSERT_EQ(got.size(), 6u);
  for (long i = 0; i < 6; ++i) EXPECT_EQ(got[static_cast<size_t>(i)].w, i);
  pipe.Post({0, 0, 0, 1000});
  EXPECT_EQ(wakes, 2);
}

TEST(MessagePipe, PostersOnSeveralThreadsEachKeepTheirOrder) {
  MessagePipe pipe([] {});
  constexpr long kPerThread = 2000;
  std::vector<std::thread> posters;
  for (long t = 0; t < 4; ++t)
    posters.emplace_back([&pipe, t] {
      for (long i = 0; i < kPerThread; ++i) pipe.Post({3, i, 0, t});
    });
  for (std::thread& p : posters) p.join();
  std::vector<long> next(4, 0);
  bool more = true;
  while (more)
    for (const MessagePipe::Message& m : pipe.Take(100, more)) EXPECT_EQ(m.w, next[static_cast<size_t>(m.id)]++);
  for (long n : next) EXPECT_EQ(n, kPerThread);
}

// A sender that holds the pipe for a burst wakes the receiver once, after the burst, and
// not at all when it posted nothing or the receiver is already due to come back.
TEST(MessagePipe, HeldBurstWakesOnceAtItsEnd) {
  int wakes = 0;
  MessagePipe pipe([&] { ++wakes; });
  pipe.Hold();
  pipe.Release();
  EXPECT_EQ(wakes, 0);
  pipe.Hold();
  for (long i = 0; i < 4; ++i) pipe.Post({3, i, 0, 1000});
  EXPECT_EQ(wakes, 0);
  pipe.Release();
  EXPECT_EQ(wakes, 1);
  pipe.Hold();
  pipe.Post({3, 4, 0, 1000});
  pipe.Release();
  EXPECT_EQ(wakes, 1);  // not taken yet: the receiver comes back anyway
  bool more = true;
  EXPECT_EQ(pipe.Take(10, more).size(), 5u);
  EXPECT_FALSE(more);
  pipe.Post({3, 5, 0, 1000});
  EXPECT_EQ(wakes, 2);
}

// A thread's batch reaches each pipe whole, in order and with one wake-up when it ends,
// while the receiver empties the pipe between the batch's posts; nested batches end with the
// outermost, and a post of another thread meanwhile is not held back by them.
TEST(MessagePipe, AThreadBatchArrivesWholeWithOneWakeUp) {
  int wakesA = 0, wakesB = 0;
  MessagePipe a([&] { ++wakesA; }), b([&] { ++wakesB; });
  bool more = false;
  {
    MessagePipe::ThreadBatch batch;
    for (long i = 0; i < 3; ++i) {
      a.Post({3, i, 0, 1});
      b.Post({3, 10 + i, 0, 1});
      EXPECT_TRUE(a.Take(10, more).empty()) << "held back until the batch ends";
      {
        MessagePipe::ThreadBatch inner;
        a.Post({3, 100 + i, 0, 1});
      }
    }
    std::thread([&] { b.Post({4, 0, 0, 2}); }).join();
    EXPECT_EQ(wakesB, 1);
    EXPECT_EQ(b.Take(10, more).size(), 1u);
    EXPECT_EQ(wakesA, 0);
  }
  EXPECT_EQ(wakesA, 1);
  EXPECT_EQ(wakesB, 2);
  std::vector<long> got;
  for (const MessagePipe::Message& m : a.Take(10, more)) got.push_back(m.w);
  EXPECT_EQ(got, (std::vector<long>{0, 100, 1, 101, 2, 102}));
  EXPECT_EQ(b.Take(10, more).size(), 3u);
}
