#pragma once
#include <QDateTime>

// The local wall-clock time as QDateTime::currentDateTime() gives it, without a time zone
// lookup on every call: a local QDateTime converts twice, and each conversion checks
// /etc/localtime under a lock that every thread of the process shares. The zone's offset is
// looked up once a minute (zone changes happen on whole minutes) and whenever TZ changes, so
// a change of daylight saving time or of the machine's zone shows from the next minute on.
//
// The result carries its offset from UTC: its date, time, text and instant are those of the
// local time.
QDateTime CurrentLocalTime();
