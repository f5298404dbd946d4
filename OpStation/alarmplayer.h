#pragma once
// The alarm sound: the external player "aplay" with the sound file as its one argument (no
// shell), started again each time it ends for as long as the sound is wanted, never two
// players at once. A player that cannot start or ends at once is tried again once a second;
// while it fails the sound is told to be failing (for the screen), and each run of failures
// is logged once.
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

#include "playerclock.h"

class AlarmPlayer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinPeriodMs = 1000;

  // The clock measures the least period and the retry waits; null: the real time. Not
  // owned: it outlives the player.
  explicit AlarmPlayer(QObject* parent = nullptr, PlayerClock* clock = nullptr);
  ~AlarmPlayer() override;

  void SetFile(const QString& path) { m_file = path; }
  // Starts the sound (unless it plays) or stops it at once.
  void SetWanted(bool wanted);
  bool IsWanted() const { return m_wanted; }
  bool IsPlaying() const { return m_player.state() != QProcess::NotRunning; }
  // The sound is wanted and the player fails: it did not start, or it ended with an error,
  // and no player has played since.
  bool IsFailing() const { return m_failing; }

 signals:
  void failingChanged(bool failing);

 private:
  void Start();
  void Stop();
  void PlayAgainLater();
  void Ended(int exitCode, QProcess::ExitStatus status);
  void SetFailing(bool failing, const QString& why = QString());
  // The waits below are deadlines on the clock (-1: none); the timer wakes at the nearer.
  void WakeAtNextDeadline();
  void DeadlinesDue();

  QString m_file;
  bool m_wanted = false;
  bool m_failing = false;
  QProcess m_player;
  std::unique_ptr<PlayerClock> m_ownClock;
  PlayerClock* m_clock;
  QTimer m_wake;
  qint64 m_againAt = -1;   // the next start of the player
  qint64 m_playedAt = -1;  // a player still running then plays
  qint64 m_startedAt = -1;
};
