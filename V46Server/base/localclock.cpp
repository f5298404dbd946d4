#include "localclock.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {

struct ZoneOffset {
  std::mutex lock;
  qint64 minuteStart = -1;  // ms since 1970 of the minute the offset was taken for
  std::string zone;         // the TZ setting it was taken with
  int seconds = 0;
};

int OffsetAt(qint64 msecs) {
  static ZoneOffset cached;
  const qint64 minute = msecs - (msecs % 60000 + 60000) % 60000;
  std::lock_guard<std::mutex> guard(cached.lock);
  const char* zone = std::getenv("TZ");
  if (minute != cached.minuteStart || cached.zone != (zone ? zone : "")) {
    tzset();  // a changed /etc/localtime or TZ is taken once a minute
    const time_t t = static_cast<time_t>(msecs / 1000);
    struct tm local {};
    cached.seconds = localtime_r(&t, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
    cached.minuteStart = minute;
    cached.zone = zone ? zone : "";
  }
  return cached.seconds;
}

}  // namespace

QDateTime CurrentLocalTime() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, OffsetAt(now));
}
