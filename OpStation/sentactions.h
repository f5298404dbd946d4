#pragma once
// The actions sent and not answered yet, by the tag each request carried: the result line
// names the command and the object that a result answers.
#include <QList>
#include <QPair>
#include <QString>

class SentActions {
 public:
  // At most this many wait for their results; the oldest is forgotten first.
  static constexpr int kMaxWaiting = 64;

  void Sent(int tag, const QString& action, const QString& object);
  // "action (object): " for the request with that tag, which is forgotten; empty for a tag
  // not sent here (or forgotten).
  QString Answered(int tag);

 private:
  QList<QPair<int, QString>> m_waiting;  // tag, what it asked for
};
