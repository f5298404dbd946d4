#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <string>

#include "localclock.h"

namespace {

// Sets TZ for the test and restores the machine's setting after it.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    if (const char* old = std::getenv("TZ")) mOld = old, mHadOld = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneSetting() {
    if (mHadOld) setenv("TZ", mOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string mOld;
  bool mHadOld = false;
};

}  // namespace

// The cached offset gives the same local time, text and instant as Qt's own local time, in
// zones east and west of UTC, with and without daylight saving time. The zones follow each
// other within the same minute: a change of TZ shows at once.
TEST(LocalClock, SameLocalTimeAsQtInEveryZone) {
  for (const char* zone : {"UTC0", "MSK-3", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
    ZoneSetting setting(zone);
    const QDateTime ours = CurrentLocalTime();
    const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ours.toMSecsSinceEpoch());
    EXPECT_LE(qAbs(ours.msecsTo(QDateTime::currentDateTime())), 1000) << zone;
    EXPECT_EQ(ours.offsetFromUtc(), qt.offsetFromUtc()) << zone;
    EXPECT_EQ(ours.toString("dd.MM.yyyy_hh-mm-ss.zzz").toStdString(), qt.toString("dd.MM.yyyy_hh-mm-ss.zzz").toStdString())
        << zone;
  }
}
