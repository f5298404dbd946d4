#include "dialogplace.h"

#include <QVector>

namespace {

constexpr int kGap = 8;  // between the dialog and the part it leaves clear

// The place moved onto the screen, as far as the dialog fits on it.
QPoint OnScreen(const QRect& screen, const QSize& dialog, QPoint at) {
  at.setX(qMax(screen.left(), qMin(at.x(), screen.right() + 1 - dialog.width())));
  at.setY(qMax(screen.top(), qMin(at.y(), screen.bottom() + 1 - dialog.height())));
  return at;
}

}  // namespace

QPoint DialogPlace::Apart(const QRect& screen, const QSize& dialog, const QRect& keepClear, const QRect& preferred) {
  const QPoint middle = preferred.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
  const int besideY = keepClear.center().y() - dialog.height() / 2;
  const int besideX = keepClear.center().x() - dialog.width() / 2;
  const QVector<QPoint> candidates = {
      middle,
      {keepClear.left() - kGap - dialog.width(), middle.y()},
      {keepClear.left() - kGap - dialog.width(), besideY},
      {keepClear.right() + 1 + kGap, besideY},
      {besideX, keepClear.bottom() + 1 + kGap},
      {besideX, keepClear.top() - kGap - dialog.height()},
  };
  for (const QPoint& candidate : candidates) {
    const QPoint at = OnScreen(screen, dialog, candidate);
    if (!QRect(at, dialog).intersects(keepClear)) return at;
  }
  return OnScreen(screen, dialog, middle);  // no room anywhere: the middle, as before
}

QRect DialogPlace::FrameOnScreen(const QRect& screen, const QRect& frame, const QSize& border, const QSize& least) {
  const QSize client = (frame.size() - border).boundedTo(screen.size() - border).expandedTo(least);
  const QSize outer = client + border;
  return {OnScreen(screen, outer, frame.topLeft()), outer};
}
