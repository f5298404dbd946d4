#pragma once
// Where a dialog opens so that it leaves a part of the window in sight (the close dialog and
// the alarm panel): over the middle of the preferred area if that leaves the part clear,
// else beside the part (left, right, below, above), always on the screen. `dialog` is the
// dialog's whole size with its frame.
// `FrameOnScreen` is where a window's frame goes so that it is whole on the screen: its
// client area (the frame less `border`) cut to what fits, never below `least`, then the
// frame moved onto the screen as far as it fits.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace DialogPlace {
QPoint Apart(const QRect& screen, const QSize& dialog, const QRect& keepClear, const QRect& preferred);
QRect FrameOnScreen(const QRect& screen, const QRect& frame, const QSize& border, const QSize& least);
}
