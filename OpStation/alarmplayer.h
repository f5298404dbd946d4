#pragma once
// The alarm sound: the external player "aplay" with the sound file as its one argument (no
// shell), started again each time it ends for as long as the sound is wanted, never two
// players at once. A player that cannot start or ends at once is tried again once a second.
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

class AlarmPlayer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinPeriodMs = 1000;

  explicit AlarmPlayer(QObject* parent = nullptr);
  ~AlarmPlayer() override;

  void SetFile(const QString& path) { m_file = path; }
  // Starts the sound (unless it plays) or stops it at once.
  void SetWanted(bool wanted);
  bool IsWanted() const { return m_wanted; }
  bool IsPlaying() const { return m_player.state() != QProcess::NotRunning; }

 private:
  void Start();
  void Stop();
  void PlayAgainLater();

  QString m_file;
  bool m_wanted = false;
  bool m_failureLogged = false;
  QProcess m_player;
  QTimer m_again;
  QElapsedTimer m_started;
};
