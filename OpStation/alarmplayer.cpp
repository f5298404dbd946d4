#include "alarmplayer.h"

#include <QDebug>

namespace {
constexpr int kStopWaitMs = 1000;
constexpr int kMaxSaidChars = 200;  // of the player's error output, in the log line
}

AlarmPlayer::AlarmPlayer(QObject* parent) : QObject(parent) {
  m_player.setStandardOutputFile(QProcess::nullDevice());
  m_again.setSingleShot(true);
  connect(&m_again, &QTimer::timeout, this, [this] {
    if (m_wanted && !IsPlaying()) Start();
  });
  m_played.setSingleShot(true);
  connect(&m_played, &QTimer::timeout, this, [this] {
    if (IsPlaying()) SetFailing(false);
  });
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
    m_again.stop();
    Stop();
    SetFailing(false);  // nothing to tell while no alarm sounds
  } else if (!IsPlaying() && !m_again.isActive()) {
    Start();
  }
}

void AlarmPlayer::Start() {
  m_started.start();
  m_played.start(kMinPeriodMs);
  m_player.start("aplay", QStringList{m_file});
}

void AlarmPlayer::Stop() {
  m_played.stop();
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
  if (failing) m_played.stop();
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
  const qint64 played = m_started.isValid() ? m_started.elapsed() : kMinPeriodMs;
  m_again.start(int(qMax<qint64>(0, kMinPeriodMs - played)));
}
