// An alarm sound that cannot play is told: on the screen while alarms sound, in the log once
// per run of failures; the player is tried again meanwhile.
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "alarmplayer.h"
#include "alarmview.h"
#include "stationwindow.h"
#include "ui_mainwindow.h"

namespace {

// The warnings and notes written while it lives that name the alarm sound.
class SoundLog {
 public:
  SoundLog() { s_lines.clear(), m_previous = qInstallMessageHandler(&SoundLog::Take); }
  ~SoundLog() { qInstallMessageHandler(m_previous); }
  static const QStringList& Lines() { return s_lines; }

 private:
  static void Take(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && text.contains("alarm sound")) s_lines << text;
  }
  static QStringList s_lines;
  QtMessageHandler m_previous;
};
QStringList SoundLog::s_lines;

// Without a sound device aplay ends at once with an error; without aplay it does not start.
// Either way: failing once (one signal, one log line) however often it is tried, and well
// again (one more of each) as soon as a player plays.
TEST(AlarmPlayerFailure, IsToldOncePerRunOfFailuresAndEndsWhenAPlayerPlays) {
  for (const bool starts : {true, false}) {
    SCOPED_TRACE(starts ? "ends at once with an error" : "does not start");
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin";
    const QByteArray path = qgetenv("PATH");
    StandInPlayer player(bin);  // first on PATH
    if (starts) player.FailAtOnce();
    else qputenv("PATH", QFile::encodeName(dir.path()));  // no aplay anywhere
    SoundLog log;
    HandClock clock;
    AlarmPlayer sound(nullptr, &clock);
    // Each look moves the player's clock a tenth of its least period on, but not while a
    // player runs: one that runs that long plays.
    const auto moving = [&clock, &sound](std::function<bool()> done) {
      return [&clock, &sound, done] {
        if (!sound.IsPlaying()) clock.Advance(AlarmPlayer::kMinPeriodMs / 10);
        return done();
      };
    };
    QSignalSpy told(&sound, &AlarmPlayer::failingChanged);
    sound.SetFile("/x/Alarm.wav");
    sound.SetWanted(true);
    ASSERT_TRUE(WaitUntil(moving([&] { return sound.IsFailing(); }), 5000));
    if (starts) {
      ASSERT_TRUE(WaitUntil(moving([&] { return player.Starts().size() >= 3; }), 10000)) << "tried again";
    }
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(log.Lines().size(), 1) << log.Lines().join("\n").toStdString();
    EXPECT_TRUE(sound.IsFailing());

    player.SetSeconds(30);  // the device is back, or aplay installed
    qputenv("PATH", path.isEmpty() ? QFile::encodeName(bin) : QFile::encodeName(bin) + ":" + path);
    // Now the clock moves also while the player runs, once a start has been seen.
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (!sound.IsPlaying() || !player.Starts().isEmpty()) clock.Advance(AlarmPlayer::kMinPeriodMs / 10);
          return !sound.IsFailing();
        },
        10000));
    EXPECT_FALSE(player.Starts().isEmpty()) << "tried again";
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(log.Lines().size(), 2) << log.Lines().join("\n").toStdString();
    sound.SetWanted(false);
    qputenv("PATH", path);
  }
}

class NoSound : public StationWindowTest {};

// The status bar says that the alarm has no sound while the alarm sounds, and no longer
// once it is accepted.
TEST_F(NoSound, AFailingPlayerIsToldWhileTheAlarmSounds) {
  dir.Player().FailAtOnce();
  StartWindow(2);
  QLabel* told = window->NoSoundLabel();
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->isHidden()) << "no alarm, no sound wanted";
  server.Send(1, StationMessages::State(1, 260, 2, "B_ALARM"));
  ASSERT_TRUE(WaitUntil([&] { return told->isVisible(); }, 5000));
  EXPECT_EQ(told->text(), "Нет звука тревоги (aplay)");
  EXPECT_TRUE(QRect(QPoint(0, 0), window->statusBar()->size()).contains(told->geometry())) << "whole in the status bar";
  EXPECT_TRUE(window->Alarms()->Sound().IsWanted());
  server.Send(1, StationMessages::Event(1, 7, 0, "17.12.2026", "10:00:00 "));
  ASSERT_TRUE(WaitUntil([&] { return !window->Alarms()->Sound().IsWanted(); }, 10000));
  EXPECT_TRUE(told->isHidden());
}

}  // namespace
