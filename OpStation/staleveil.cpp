/*
 * Paints a translucent grey layer over its parent widget, with the caption on a dark band. It
 * watches the parent's resize events so it keeps covering the whole parent and stays on top. Mouse
 * events pass through it.
 */
#include "staleveil.h"

#include <QEvent>
#include <QPainter>

namespace {
const QColor kVeil(128, 128, 128, 120);
const QColor kCaptionBack(64, 64, 64, 220);
constexpr int kMargin = 6;
}  // namespace

StaleVeil::StaleVeil(QWidget* covered, const QString& caption, bool atBottom)
    : QWidget(covered), m_caption(caption), m_atBottom(atBottom) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName("staleVeil");
  QFont f = font();
  f.setBold(true);
  setFont(f);
  setGeometry(covered->rect());
  covered->installEventFilter(this);
  // Starts hidden; it covers the widget only once it is shown.
  hide();
}

bool StaleVeil::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // raise keeps the veil above any siblings added to the parent after it was made.
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

// The caption lies on a dark band across the veil, wrapped to its width.
void StaleVeil::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kVeil);
  const QRect room = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const int flags = Qt::AlignHCenter | Qt::TextWordWrap | (m_atBottom ? Qt::AlignBottom : Qt::AlignTop);
  const QRect text = painter.fontMetrics().boundingRect(room, flags, m_caption);
  // The band spans the full width and extends kMargin above and below the wrapped text. With the 6
  // px margin, a caption 20 px tall gets a 32 px band.
  const QRect band(rect().left(), text.top() - kMargin, width(), text.height() + 2 * kMargin);
  painter.fillRect(band, kCaptionBack);
  painter.setPen(Qt::white);
  painter.drawText(room, flags, m_caption);
}
