#include "alarmplayer.h"

#include <QDebug>

namespace {
constexpr int kStopWaitMs = 1000;
constexpr int kMaxSaidChars = 200;  // of the player's error output, in the log line
}

AlarmPlayer::AlarmPlayer(QObject* parent, PlayerClock* clock)
    : QObject(parent), m_ownClock(clock ? nullptr : new PlayerClock), m_clock(clock ? clock : m_ownClock.get()) {
  m_player.setStandardOutputFile(QProcess::nullDevice());
  m_wake.setSingleShot(true);
  connect(&m_wake, &QTimer::timeout, this, &AlarmPlayer::DeadlinesDue);
  connect(m_clock, &PlayerClock::moved, this, &AlarmPlayer::DeadlinesDue);
  connect(&m_player, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &AlarmPlayer::Ended);
  connect(&m_player, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    SetFailing(true, "could not start: " + m_player.errorString());
    PlayAgainLater();
  });
}

AlarmPlayer::~AlarmPlayer() {
  m_wanted = false;
  Stop();
}

void AlarmPlayer::SetWanted(bool wanted) {
  m_wanted = wanted;
  if (!wanted) {
    m_againAt = -1;
    Stop();
    SetFailing(false);  // nothing to tell while no alarm sounds
  } else if (!IsPlaying() && m_againAt < 0) {
    Start();
  }
}

void AlarmPlayer::Start() {
  m_startedAt = m_clock->NowMs();
  m_playedAt = m_startedAt + kMinPeriodMs;
  WakeAtNextDeadline();
  m_player.start("aplay", QStringList{m_file});
}

void AlarmPlayer::Stop() {
  m_playedAt = -1;
  if (!IsPlaying()) return;
  m_player.kill();
  m_player.waitForFinished(kStopWaitMs);
}

// A player stopped here ends while the sound is not wanted: that is no failure.
void AlarmPlayer::Ended(int exitCode, QProcess::ExitStatus status) {
  const QString said = QString::fromLocal8Bit(m_player.readAllStandardError()).trimmed().left(kMaxSaidChars);
  if (m_wanted) {
    if (status == QProcess::NormalExit && exitCode == 0) SetFailing(false);
    else if (status == QProcess::CrashExit) SetFailing(true, "ended abnormally");
    else SetFailing(true, QString("ended with code %1: %2").arg(exitCode).arg(said));
  }
  PlayAgainLater();
}

// One log line when the failures begin and one when the sound plays again, however often
// the player is tried meanwhile.
void AlarmPlayer::SetFailing(bool failing, const QString& why) {
  if (failing) m_playedAt = -1;
  if (failing == m_failing) return;
  m_failing = failing;
  if (failing) qWarning().noquote() << "The alarm sound cannot be played: the player" << m_player.program() << why;
  else if (m_wanted) qInfo() << "The alarm sound plays again";
  emit failingChanged(failing);
}

// The sound goes on when the player ends; a player that lasted less than the minimum
// period waits for the rest of it, so a broken one is not started in a loop.
void AlarmPlayer::PlayAgainLater() {
  if (!m_wanted) return;
  const qint64 now = m_clock->NowMs();
  const qint64 played = m_startedAt >= 0 ? now - m_startedAt : kMinPeriodMs;
  m_againAt = now + qMax<qint64>(0, kMinPeriodMs - played);
  WakeAtNextDeadline();
}

void AlarmPlayer::WakeAtNextDeadline() {
  qint64 next = -1;
  for (qint64 at : {m_againAt, m_playedAt})
    if (at >= 0 && (next < 0 || at < next)) next = at;
  if (next < 0) {
    m_wake.stop();
    return;
  }
  m_clock->Wake(m_wake, next - m_clock->NowMs());
}

void AlarmPlayer::DeadlinesDue() {
  const qint64 now = m_clock->NowMs();
  if (m_playedAt >= 0 && now >= m_playedAt) {
    m_playedAt = -1;
    if (IsPlaying()) SetFailing(false);
  }
  if (m_againAt >= 0 && now >= m_againAt) {
    m_againAt = -1;
    if (m_wanted && !IsPlaying()) Start();
  }
  WakeAtNextDeadline();
}
