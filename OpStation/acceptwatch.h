#pragma once
// The operator's accepts sent to the server and not confirmed yet by its accept event: one
// left without it for kAnswerMs is overdue, told once; the alarm stays not accepted. The
// clock is the caller's (milliseconds of a monotonic clock).
#include <QList>
#include <QPair>

class AcceptWatch {
 public:
  static constexpr qint64 kAnswerMs = 5000;
  // At most this many wait for their confirmation; the oldest is forgotten first.
  static constexpr int kMaxWaiting = 1000;

  // An accept of the object's alarm went out; sent again, its time starts anew.
  void Sent(int rtoID, qint64 nowMs);
  void Confirmed(int rtoID);
  // The connection is gone: what was sent is held and sent again after the next login.
  void Forget() { m_waiting.clear(); }
  // The accepts sent at least kAnswerMs ago and not confirmed, each returned once.
  QList<int> Overdue(qint64 nowMs);

 private:
  QList<QPair<int, qint64>> m_waiting;  // object id, when its accept went out; oldest first
};
