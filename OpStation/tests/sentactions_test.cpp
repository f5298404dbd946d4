// The record of actions waiting for their results, without a window.
#include <gtest/gtest.h>

#include "sentactions.h"

namespace {

// Each result finds its own request once, in any order; a tag never sent, or answered
// already, names nothing; the oldest requests are forgotten past the bound.
TEST(SentActions, EachResultNamesItsOwnRequestOnceAndTheRecordIsBounded) {
  SentActions sent;
  sent.Sent(1, "Снять с охраны", "Окно 2.2");
  sent.Sent(2, "Сброс", "Дым 6.3");
  EXPECT_EQ(sent.Answered(2), "Сброс (Дым 6.3): ");
  EXPECT_EQ(sent.Answered(2), "") << "answered already";
  EXPECT_EQ(sent.Answered(7), "") << "never sent";
  EXPECT_EQ(sent.Answered(1), "Снять с охраны (Окно 2.2): ");

  for (int tag = 10; tag < 10 + SentActions::kMaxWaiting + 1; ++tag) sent.Sent(tag, "Тест", QString::number(tag));
  EXPECT_EQ(sent.Answered(10), "") << "the oldest went past the bound";
  EXPECT_EQ(sent.Answered(11), "Тест (11): ");
  EXPECT_EQ(sent.Answered(10 + SentActions::kMaxWaiting), QString("Тест (%1): ").arg(10 + SentActions::kMaxWaiting));
}

}  // namespace
