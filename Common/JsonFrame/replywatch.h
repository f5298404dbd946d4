#pragma once
// Judges a connection by the answers it gets, not by its socket: a server that keeps the
// socket open and stops answering (or trickles a byte now and then) is as lost as one that
// closed it. The caller sends its keep-alive request on its own timer, reports every
// complete reply with Answered and asks Overdue on each tick.
#include <QtGlobal>

class ReplyWatch {
 public:
  // Long enough for a busy server, short enough that a person learns of a silent one
  // within 5 s when the caller looks once a second.
  static constexpr qint64 kDefaultDeadlineMs = 4000;

  explicit ReplyWatch(qint64 deadlineMs = kDefaultDeadlineMs) : m_deadlineMs(deadlineMs) {}

  // The connection is (again) logged in: the deadline counts from now.
  void Start(qint64 nowMs) {
    m_running = true;
    m_lastAnswerMs = nowMs;
  }
  // No connection to watch (before a login, while reconnecting).
  void Stop() { m_running = false; }
  bool Running() const { return m_running; }
  // A whole reply came in: the server is alive.
  void Answered(qint64 nowMs) {
    if (m_running && nowMs > m_lastAnswerMs) m_lastAnswerMs = nowMs;
  }
  // True once no reply has come for longer than the deadline while watching.
  bool Overdue(qint64 nowMs) const { return m_running && nowMs - m_lastAnswerMs > m_deadlineMs; }
  qint64 DeadlineMs() const { return m_deadlineMs; }

 private:
  qint64 m_deadlineMs;
  qint64 m_lastAnswerMs = 0;
  bool m_running = false;
};
