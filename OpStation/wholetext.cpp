/*
 * Refits the label's font whenever its text is set or the label is resized, which the event filter
 * installed on the label reports.
 */
#include "wholetext.h"

#include <QEvent>
#include <QLabel>

WholeText::WholeText(QLabel* label, int leastPoints)
    : QObject(label), m_label(label), m_points(label->font().pointSize()), m_leastPoints(leastPoints) {
  m_label->setWordWrap(true);
  m_label->installEventFilter(this);
}

void WholeText::SetText(const QString& text) {
  m_label->setText(text);
  Fit();
}

bool WholeText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label && event->type() == QEvent::Resize) Fit();
  return QObject::eventFilter(watched, event);
}

void WholeText::Fit() {
  QFont f = m_label->font();
  // Each fit restarts from m_points so text grows back when the label widens, and it stops at
  // m_leastPoints even if the text still overflows.
  for (int points = m_points;; --points) {
    f.setPointSize(points);
    m_label->setFont(f);
    if (points <= m_leastPoints || m_label->heightForWidth(m_label->width()) <= m_label->height()) return;
  }
}
