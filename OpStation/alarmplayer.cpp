#include "alarmplayer.h"

#include <QDebug>

namespace {
constexpr int kStopWaitMs = 1000;
}

AlarmPlayer::AlarmPlayer(QObject* parent) : QObject(parent) {
  m_again.setSingleShot(true);
  connect(&m_again, &QTimer::timeout, this, [this] {
    if (m_wanted && !IsPlaying()) Start();
  });
  connect(&m_player, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
          [this](int, QProcess::ExitStatus) { PlayAgainLater(); });
  connect(&m_player, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    if (!m_failureLogged) qWarning() << "The alarm sound player could not start:" << m_player.errorString();
    m_failureLogged = true;  // once per sound, not once a second
    PlayAgainLater();
  });
}

AlarmPlayer::~AlarmPlayer() {
  m_wanted = false;
  Stop();
}

void AlarmPlayer::SetWanted(bool wanted) {
  if (wanted && !m_wanted) m_failureLogged = false;
  m_wanted = wanted;
  if (!wanted) {
    m_again.stop();
    Stop();
  } else if (!IsPlaying() && !m_again.isActive()) {
    Start();
  }
}

void AlarmPlayer::Start() {
  m_started.start();
  m_player.start("aplay", QStringList{m_file});
}

void AlarmPlayer::Stop() {
  if (!IsPlaying()) return;
  m_player.kill();
  m_player.waitForFinished(kStopWaitMs);
}

// The sound goes on when the player ends; a player that lasted less than the minimum
// period waits for the rest of it, so a broken one is not started in a loop.
void AlarmPlayer::PlayAgainLater() {
  if (!m_wanted) return;
  const qint64 played = m_started.isValid() ? m_started.elapsed() : kMinPeriodMs;
  m_again.start(int(qMax<qint64>(0, kMinPeriodMs - played)));
}
