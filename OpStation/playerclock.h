#pragma once
// The time the alarm player's waits are measured in: the monotonic clock, or one that a
// test moves by hand, so that a second of the player passes without a second's wait.
#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

class QTimer;

class PlayerClock : public QObject {
  Q_OBJECT

 public:
  PlayerClock();
  // Milliseconds since the clock was made.
  virtual qint64 NowMs() const;
  // Makes `timer` fire `ms` from now. A clock moved by hand tells `moved` when it moves.
  virtual void Wake(QTimer& timer, qint64 ms);

 signals:
  void moved();

 private:
  QElapsedTimer m_elapsed;
};

// A clock that stands still until the test moves it.
class HandClock : public PlayerClock {
  Q_OBJECT

 public:
  qint64 NowMs() const override { return m_now; }
  // Only what is due already runs, from the event loop as with the real clock.
  void Wake(QTimer& timer, qint64 ms) override;
  void Advance(qint64 ms) {
    m_now += ms;
    emit moved();
  }

 private:
  qint64 m_now = 0;
};
