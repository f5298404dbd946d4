#include <gtest/gtest.h>

#include "replywatch.h"

TEST(ReplyWatch, OverdueOnlyWhileWatchingAndPastTheDeadlineSinceTheLastAnswer) {
  ReplyWatch watch(4000);
  EXPECT_FALSE(watch.Overdue(100000)) << "nothing to watch before a login";

  watch.Start(1000);
  EXPECT_FALSE(watch.Overdue(5000));
  EXPECT_TRUE(watch.Overdue(5001)) << "a silent server is found within 5 s of ticks";

  watch.Answered(5500);  // an answer late but before the caller gave up
  EXPECT_FALSE(watch.Overdue(9500));
  EXPECT_TRUE(watch.Overdue(9501));

  watch.Answered(3000);  // an earlier time never moves the deadline back
  EXPECT_TRUE(watch.Overdue(9501));

  watch.Stop();
  EXPECT_FALSE(watch.Overdue(20000)) << "a reconnect in progress is not reported twice";
  watch.Answered(20000);
  watch.Start(30000);
  EXPECT_FALSE(watch.Overdue(34000));
  EXPECT_TRUE(watch.Overdue(34001));
}
