/*
 * Keeps sent requests in the order they were sent, dropping the oldest past the cap. Each command
 * is handed back when its tag's result arrives, or once when it becomes overdue.
 */
#include "sentactions.h"

void SentActions::Sent(int tag, const QString& action, const QString& object, qint64 nowMs) {
  if (m_waiting.size() >= kMaxWaiting) m_waiting.removeFirst();
  m_waiting.append({tag, {action, object}, nowMs, false});
}

QString SentActions::Answered(int tag) {
  for (int i = 0; i < m_waiting.size(); ++i) {
    // The first match is taken; a second request with the same tag stays waiting.
    if (m_waiting[i].tag != tag) continue;
    const Command c = m_waiting.takeAt(i).command;
    return c.action + " (" + c.object + "): ";
  }
  return QString();
}

QList<SentActions::Command> SentActions::Overdue(qint64 nowMs, qint64 waitMs) {
  QList<Command> overdue;
  for (Waiting& w : m_waiting) {
    // Entries already told are skipped but stay in the list, so a late result still finds its
    // command.
    if (w.told || nowMs - w.sentAtMs < waitMs) continue;
    w.told = true;
    overdue.append(w.command);
  }
  return overdue;
}
