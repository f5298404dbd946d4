#include "bcptime.h"

const uint16_t FirstDayOfEachMonth[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
const uint16_t FirstDayOfEachMonthInLeapYear[12] = {1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336};

namespace {
constexpr uint32_t kDay = 86400;
constexpr uint32_t kYear = 365 * kDay;

// Seconds from 2000-01-01 to January 1st of `year` (years since 2000), leap days included.
uint32_t YearStart(uint32_t year) { return year == 0 ? 0 : ((year - 1) / 4) * kDay + year * kYear + kDay; }

const uint16_t* MonthTable(uint32_t year) { return year % 4 == 0 ? FirstDayOfEachMonthInLeapYear : FirstDayOfEachMonth; }
}  // namespace

uint32_t PackTime(const RTime* pTm) {
  const uint32_t year = pTm->Year;
  const int month = pTm->Month >= 1 && pTm->Month <= 12 ? pTm->Month - 1 : 0;  // an impossible month counts as January
  uint32_t s = YearStart(year);
  s += (FirstDayOfEachMonth[month] - 1u) * kDay;
  if (year % 4 == 0 && month > 1) s += kDay;
  const uint32_t day = pTm->Day >= 1 ? pTm->Day - 1u : 0u;
  return s + day * kDay + pTm->Hour * 3600u + pTm->Min * 60u + pTm->Sec;
}

void UnpackTime(uint32_t packtm, RTime* pTime) {
  uint32_t p = packtm;
  uint32_t year = p / kYear;
  // The first guess counts leap days as time of the year; one step back at most corrects it.
  while (year > 0 && YearStart(year) > p) --year;
  p -= YearStart(year);
  const uint32_t dayOfYear = p / kDay + 1;
  const uint16_t* table = MonthTable(year);
  int m = 11;
  while (m > 0 && table[m] > dayOfYear) --m;
  p -= (table[m] - 1u) * kDay;
  pTime->Year = static_cast<uint8_t>(year);
  pTime->Month = static_cast<uint8_t>(m + 1);
  pTime->Day = static_cast<uint8_t>(p / kDay + 1);
  p %= kDay;
  pTime->Hour = static_cast<uint8_t>(p / 3600);
  p %= 3600;
  pTime->Min = static_cast<uint8_t>(p / 60);
  pTime->Sec = static_cast<uint8_t>(p % 60);
}
