#pragma once
// The frame that icon positions on a plan are measured in: a plan is 588 by 711 units
// whatever the pixel size of its image, the image stretched to fill the frame, and an icon's
// x, y (armconf.dat) are the units of its top left corner. 588 by 711 is the size of the
// workstation's plan view in its window of the form's size as it was drawn when the files of
// existing installations were made, so their icons keep their places. The plan view shows
// the frame scaled as a whole, the image and its icons together, keeping the aspect ratio.
#include <QRectF>

namespace PlanFrame {

constexpr int kWidth = 588;
constexpr int kHeight = 711;

inline QRectF Rect() { return QRectF(0, 0, kWidth, kHeight); }

}  // namespace PlanFrame
