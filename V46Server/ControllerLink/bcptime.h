#pragma once
// Controller time: seconds since 2000-01-01 00:00:00 in the controller's local time (a
// packed time), and its broken-down form RTime. Every year whose distance from 2000 is
// divisible by 4 counts as a leap year, which holds from 2000 to 2099.
#include <cstdint>

#include "tarskrecords.h"

// Day of the year (from 1) of the first day of each month.
extern const uint16_t FirstDayOfEachMonth[12];
extern const uint16_t FirstDayOfEachMonthInLeapYear[12];

uint32_t PackTime(const RTime* pTm);
// WeekDay and Reserved of *pTime are left as they are.
void UnpackTime(uint32_t packtm, RTime* pTime);
