// The record of actions waiting for their results, without a window.
#include <QStringList>
#include <gtest/gtest.h>

#include "sentactions.h"

namespace {

// Each result finds its own request once, in any order; a tag never sent, or answered
// already, names nothing; the oldest requests are forgotten past the bound.
TEST(SentActions, EachResultNamesItsOwnRequestOnceAndTheRecordIsBounded) {
  SentActions sent;
  sent.Sent(1, "Снять с охраны", "Окно 2.2", 0);
  sent.Sent(2, "Сброс", "Дым 6.3", 0);
  EXPECT_EQ(sent.Answered(2), "Сброс (Дым 6.3): ");
  EXPECT_EQ(sent.Answered(2), "") << "answered already";
  EXPECT_EQ(sent.Answered(7), "") << "never sent";
  EXPECT_EQ(sent.Answered(1), "Снять с охраны (Окно 2.2): ");

  for (int tag = 10; tag < 10 + SentActions::kMaxWaiting + 1; ++tag) sent.Sent(tag, "Тест", QString::number(tag), 0);
  EXPECT_EQ(sent.Answered(10), "") << "the oldest went past the bound";
  EXPECT_EQ(sent.Answered(11), "Тест (11): ");
  EXPECT_EQ(sent.Answered(10 + SentActions::kMaxWaiting), QString("Тест (%1): ").arg(10 + SentActions::kMaxWaiting));
}

// A command whose result has not come within the bound is told once, oldest first; at a
// lost connection every one waiting is (no result comes on a new connection); a result
// that comes after all still names its command.
TEST(SentActions, AResultMissingPastTheBoundIsToldOnce) {
  constexpr qint64 kBound = SentActions::kAnswerMs;
  static_assert(kBound >= 5000 && kBound <= 30000, "longer than a controller takes, short enough to be noticed");
  const auto names = [](const QList<SentActions::Command>& commands) {
    QStringList texts;
    for (const SentActions::Command& c : commands) texts << c.action + " (" + c.object + ")";
    return texts.join("; ").toStdString();
  };
  SentActions sent;
  sent.Sent(1, "Снять с охраны", "Окно 2.2", 1000);
  sent.Sent(2, "Сброс", "Дым 6.3", 3000);
  sent.Sent(3, "Сброс", "Окно 2.1", 3500);
  EXPECT_EQ(names(sent.Overdue(1000 + kBound - 1)), "");
  EXPECT_EQ(sent.Answered(3), "Сброс (Окно 2.1): ");
  EXPECT_EQ(names(sent.Overdue(3000 + kBound)), "Снять с охраны (Окно 2.2); Сброс (Дым 6.3)");
  EXPECT_EQ(names(sent.Overdue(3000 + 2 * kBound)), "") << "told once";
  EXPECT_EQ(sent.Answered(1), "Снять с охраны (Окно 2.2): ") << "a late result names its command";
  sent.Sent(4, "Поставить на охрану", "Зона 1", 50000);
  EXPECT_EQ(names(sent.Overdue(50010, 0)), "Поставить на охрану (Зона 1)") << "the connection is gone";
}

}  // namespace
