#pragma once
// The frame that icon positions on a plan are measured in: a plan is 588 by 711 units
// whatever the pixel size of its image, the image stretched to fill the frame, and an icon's
// x, y (armconf.dat) are the units of its top left corner. 588 by 711 is the size of the
// workstation's plan view in its window of the form's size as it was drawn when the files of
// existing installations were made, so their icons keep their places. The plan view shows
// the frame scaled as a whole, the image and its icons together, keeping the aspect ratio.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace PlanFrame {

constexpr int kWidth = 588;
constexpr int kHeight = 711;

inline QRectF Rect() { return QRectF(0, 0, kWidth, kHeight); }

// Whole inside the frame, where it can be seen and clicked: the nearest place to `at`; an
// icon larger than the frame stands at its top left.
inline qreal NearestInside(qreal at, qreal extent, int frame) { return std::max<qreal>(0, std::min(at, frame - extent)); }
inline QPointF NearestInside(const QPointF& at, const QSizeF& icon) {
  return QPointF(NearestInside(at.x(), icon.width(), kWidth), NearestInside(at.y(), icon.height(), kHeight));
}

// Where dragging takes an icon: its top left corner at 1 or more, its box ending more than
// 1 unit before the right and the bottom edge.
inline bool Holds(qreal at, qreal extent, int frame) { return at >= 1 && at + extent + 1 < frame; }
inline bool Holds(const QPointF& at, const QSizeF& icon) {
  return Holds(at.x(), icon.width(), kWidth) && Holds(at.y(), icon.height(), kHeight);
}

// The nearest place to `at` that dragging could take the icon to, in whole units along an
// axis out of bounds.
inline qreal NearestHeld(qreal at, qreal extent, int frame) {
  if (Holds(at, extent, frame)) return at;
  const qreal last = std::ceil(frame - extent - 1) - 1;
  return std::max<qreal>(1, std::min(std::round(at), last));
}
inline QPointF NearestHeld(const QPointF& at, const QSizeF& icon) {
  return QPointF(NearestHeld(at.x(), icon.width(), kWidth), NearestHeld(at.y(), icon.height(), kHeight));
}

}  // namespace PlanFrame
