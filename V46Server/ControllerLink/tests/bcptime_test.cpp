// Packed controller time: the fixed examples and the round trip over 2000-2099.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "bcptime.h"

namespace {

// The year is stored as an offset from 2000, and WeekDay and Reserved stay zero.
RTime Tm(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
  RTime t{};
  t.Year = static_cast<uint8_t>(year - 2000);
  t.Month = static_cast<uint8_t>(month);
  t.Day = static_cast<uint8_t>(day);
  t.Hour = static_cast<uint8_t>(hour);
  t.Min = static_cast<uint8_t>(min);
  t.Sec = static_cast<uint8_t>(sec);
  return t;
}

struct Example {
  RTime tm;
  uint32_t packed;
};
// 2000 is a leap year, so 1 March 2000 is 60 days × 86400 = 5184000 and 1 January 2001 is 366 days
// = 31622400. 1 March 2004 is 1461 + 60 = 1521 days = 131414400.
const Example kExamples[] = {
    {Tm(2000, 1, 1), 0},
    {Tm(2000, 3, 1), 5184000},
    {Tm(2001, 1, 1), 31622400},
    {Tm(2004, 3, 1), 131414400},
    {Tm(2000, 12, 31), 31536000},
    {Tm(2000, 12, 31, 23, 59, 59), 31622399},
};

// Leaves out WeekDay and Reserved, which UnpackTime does not set.
bool Same(const RTime& a, const RTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Min == b.Min && a.Sec == b.Sec;
}

TEST(BcpTime, Examples) {
  for (const Example& e : kExamples) {
    EXPECT_EQ(PackTime(&e.tm), e.packed);
    RTime back{};
    UnpackTime(e.packed, &back);
    EXPECT_TRUE(Same(back, e.tm)) << e.packed;
  }
}

TEST(BcpTime, UnpackLeavesWeekDayAndReserved) {
  RTime t{};
  t.WeekDay = 5;
  t.Reserved = 7;
  UnpackTime(123456789, &t);
  EXPECT_EQ(t.WeekDay, 5);
  EXPECT_EQ(t.Reserved, 7);
}

// Every day boundary and a few seconds around it, against the calendar in UTC (a fixed zone
// without daylight saving, so the true seconds since 2000 are plain arithmetic).
TEST(BcpTime, RoundTripAgainstCalendar2000To2099) {
  const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
  for (QDate d(2000, 1, 1); d.year() < 2100; d = d.addDays(1)) {
    // Checks the start of each day, one second in, one second before noon and the day's last
    // second, over about 36525 days.
    for (int sec : {0, 1, 43199, 86399}) {
      const QDateTime when = QDateTime(d, QTime(0, 0), QTimeZone::utc()).addSecs(sec);
      const RTime tm = Tm(d.year(), d.month(), d.day(), when.time().hour(), when.time().minute(), when.time().second());
      // A hundred years is about 3.16e9 seconds, which stays below the uint32_t limit of about
      // 4.29e9.
      const uint32_t expected = static_cast<uint32_t>(epoch.secsTo(when));
      // ASSERT stops at the first mismatching day, so one mismatch does not repeat across
      // thousands of following checks.
      ASSERT_EQ(PackTime(&tm), expected) << d.toString(Qt::ISODate).toStdString() << " +" << sec;
      RTime back{};
      UnpackTime(expected, &back);
      ASSERT_TRUE(Same(back, tm)) << d.toString(Qt::ISODate).toStdString() << " +" << sec;
    }
  }
}

}  // namespace
