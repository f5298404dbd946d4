#include "bandedscrollarea.h"

#include <QEvent>
#include <QStyle>

#include "problemband.h"

BandedScrollArea::BandedScrollArea(ProblemBand* band) : mBand(band) {
  mBand->setParent(this);
  mBand->hide();
  viewport()->installEventFilter(this);
}

void BandedScrollArea::PlaceBand() {
  const QRect inside = contentsRect();
  // Laid out for the width left beside a vertical scroll bar, so that the height does not
  // depend on whether the form then needs one.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int height = mBand->isVisibleTo(this) ? mBand->FitTo(inside.width() - bar) : 0;
  if (height != mBandHeight) {
    mBandHeight = height;
    setViewportMargins(0, height, 0, 0);
  }
  // As wide as the form's view: a scroll bar beside it stays whole.
  mBand->setGeometry(inside.left(), inside.top(), viewport()->width(), height);
}

void BandedScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  PlaceBand();
}

bool BandedScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Resize && mBand->isVisibleTo(this)) {
    mBand->resize(viewport()->width(), mBandHeight);
  }
  return QScrollArea::eventFilter(watched, event);
}
