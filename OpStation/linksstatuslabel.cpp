/*
 * Shows the shared ControllerLinks as a red, bold, right-aligned label. Refresh sets the full list
 * as the tooltip and decides whether the label is shown. FitText runs again on every resize and
 * cuts the text to the contents width.
 */
#include "linksstatuslabel.h"

#include <QFontMetrics>

#include "controllerlinks.h"

LinksStatusLabel::LinksStatusLabel(const ControllerLinks& links, QWidget* parent)
    : QLabel(parent), m_links(links) {
  setStyleSheet("color: rgb(255, 0, 0); font-weight: bold;");
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The ignored horizontal policy lets the layout shrink the label below its text, so a long list
  // never widens the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(0);
}

void LinksStatusLabel::Refresh() {
  setToolTip(m_links.Text());
  FitText();
  setVisible(m_links.AnyDown());
}

void LinksStatusLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  FitText();
}

int LinksStatusLabel::LeastWidth() {
  if (!m_links.AnyDown()) return 0;
  ensurePolished();
  const QFontMetrics metrics(font());
  const auto widthOf = [&](const QString& t) { return metrics.horizontalAdvance(t); };
  const QMargins margins = contentsMargins();
  // TextWithin with no room gives the count-only form, but the whole text is used when it is
  // narrower, as with a single short serial.
  return qMin(widthOf(m_links.Text()), widthOf(m_links.TextWithin(0, widthOf))) + margins.left() + margins.right() +
         2 * margin();
}

// Measured in the font the label draws with (its style sheet makes it bold).
void LinksStatusLabel::FitText() {
  ensurePolished();
  const QFontMetrics metrics(font());
  setText(m_links.TextWithin(contentsRect().width(), [&](const QString& t) { return metrics.horizontalAdvance(t); }));
}
