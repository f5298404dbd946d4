#include "sentactions.h"

void SentActions::Sent(int tag, const QString& action, const QString& object) {
  if (m_waiting.size() >= kMaxWaiting) m_waiting.removeFirst();
  m_waiting.append({tag, action + " (" + object + "): "});
}

QString SentActions::Answered(int tag) {
  for (int i = 0; i < m_waiting.size(); ++i)
    if (m_waiting[i].first == tag) return m_waiting.takeAt(i).second;
  return QString();
}
