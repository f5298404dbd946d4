/*
 * Accepts are kept in send order, so Overdue only takes from the front. Sent drops an earlier
 * entry of the same object first, so each object waits at most once.
 */
#include "acceptwatch.h"

void AcceptWatch::Sent(int rtoID, qint64 nowMs) {
  Confirmed(rtoID);
  if (m_waiting.size() >= kMaxWaiting) m_waiting.removeFirst();
  m_waiting.append({rtoID, nowMs});
}

void AcceptWatch::Confirmed(int rtoID) {
  for (int i = 0; i < m_waiting.size(); ++i)
    if (m_waiting[i].first == rtoID) {
      m_waiting.removeAt(i);
      return;
    }
}

QList<int> AcceptWatch::Overdue(qint64 nowMs) {
  QList<int> overdue;
  while (!m_waiting.isEmpty() && nowMs - m_waiting.first().second >= kAnswerMs) overdue << m_waiting.takeFirst().first;
  return overdue;
}
