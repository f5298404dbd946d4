#pragma once
// The server's millisecond tick clock: a time-of-day stopwatch that runs from 0 to
// 86,399,999 and starts again from 0 every 24 hours after the start.

constexpr unsigned long kTickPeriod = 86400000UL;

// Starts the process-wide stopwatch (called once by main); returns the first reading.
long long StartTickClock();
unsigned long GetTickCount();
// Milliseconds from `since` to `now`, both tick counts, correct across the 24-hour wrap
// (for spans shorter than 24 hours).
unsigned long TickElapsed(unsigned long since, unsigned long now);
inline unsigned long TickElapsed(unsigned long since) { return TickElapsed(since, GetTickCount()); }
// Tests only: shifts the stopwatch by `ms` so the wrap can be reached.
void SetTickOffsetForTest(long long ms);
