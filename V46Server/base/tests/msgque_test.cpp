/*
 * Checks that MsgQue returns records first in, first out and frees those still queued, and that
 * the tick counter wraps and TickElapsed measures across the wrap.
 */
#include <gtest/gtest.h>

#include "msgque.h"
#include "tickcount.h"

TEST(MsgQue, FirstInFirstOutAndEmptiness) {
  MsgQue q;
  EXPECT_TRUE(q.isEmpty());
  // An empty queue yields nullptr instead of waiting.
  EXPECT_EQ(q.GetFromQue(), nullptr);
  for (unsigned long i = 1; i <= 3; ++i) {
    auto* m = new MSGQ;
    m->msg = 1023 + i;
    q.PutToQue(m);
  }
  EXPECT_FALSE(q.isEmpty());
  for (unsigned long i = 1; i <= 3; ++i) {
    MSGQ* m = q.GetFromQue();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->msg, 1023 + i);
    // A record taken out belongs to the caller.
    delete m;
  }
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q.GetFromQue(), nullptr);
}

TEST(MsgQue, DestructorFreesQueuedRecords) {
  // Leaks would show under the sanitizer and valgrind runs.
  auto* q = new MsgQue;
  q->PutToQue(new MSGQ);
  q->PutToQue(new MSGQ);
  delete q;
}

TEST(TickCount, WrapsAfterTwentyFourHoursAndElapsedSurvivesIt) {
  SetTickOffsetForTest(0);
  const unsigned long before = GetTickCount();
  SetTickOffsetForTest(static_cast<long long>(kTickPeriod) - before - 10);
  const unsigned long nearEnd = GetTickCount();
  EXPECT_GE(nearEnd, kTickPeriod - 1000);
  SetTickOffsetForTest(static_cast<long long>(kTickPeriod) + 5);
  const unsigned long afterWrap = GetTickCount();
  EXPECT_LT(afterWrap, 1000u);
  EXPECT_LT(TickElapsed(nearEnd, afterWrap), 2000u);
  // Across the wrap: 10 ticks to the end plus 15 after it gives 25.
  EXPECT_EQ(TickElapsed(kTickPeriod - 10, 15), 25u);
  EXPECT_EQ(TickElapsed(100, 250), 150u);
  // Resets the offset so that later tests read the normal clock.
  SetTickOffsetForTest(0);
}
