#pragma once
// The actions sent and not answered yet, by the tag each request carried: the result line
// names the command and the object that a result answers, and a result that does not come
// within a bounded time is told as missing.
#include <QList>
#include <QString>
#include <QtGlobal>

class SentActions {
 public:
  // At most this many wait for their results; the oldest is forgotten first.
  static constexpr int kMaxWaiting = 64;
  // A controller answers a command within seconds: a result missing this long is not coming.
  static constexpr qint64 kAnswerMs = 15000;

  struct Command {
    QString action;
    QString object;
  };

  // `nowMs`: the time of a monotonic clock.
  void Sent(int tag, const QString& action, const QString& object, qint64 nowMs);
  // "action (object): " for the request with that tag, which is forgotten; empty for a tag
  // not sent here (or forgotten). A result that comes after it was told missing still
  // names its command.
  QString Answered(int tag);
  // The commands sent at least `waitMs` before `nowMs` and still not answered, each told
  // once, oldest first.
  QList<Command> Overdue(qint64 nowMs, qint64 waitMs = kAnswerMs);

 private:
  struct Waiting {
    int tag;
    Command command;
    qint64 sentAtMs;
    bool told;  // told missing already
  };
  QList<Waiting> m_waiting;
};
