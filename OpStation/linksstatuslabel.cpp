#include "linksstatuslabel.h"

#include <QFontMetrics>

#include "controllerlinks.h"

LinksStatusLabel::LinksStatusLabel(const ControllerLinks& links, QWidget* parent)
    : QLabel(parent), m_links(links) {
  setStyleSheet("color: rgb(255, 0, 0); font-weight: bold;");
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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

// Measured in the font the label draws with (its style sheet makes it bold).
void LinksStatusLabel::FitText() {
  ensurePolished();
  const QFontMetrics metrics(font());
  setText(m_links.TextWithin(contentsRect().width(), [&](const QString& t) { return metrics.horizontalAdvance(t); }));
}
