/*
 * A widget property records whether the control held the focus when it was disabled, so that
 * enabling it gives the focus back.
 */
#include "enabledinplace.h"

#include <QApplication>
#include <QWidget>

namespace {

const char kFocusParked[] = "focusParkedWhileDisabled";

}  // namespace

void SetEnabledInPlace(QWidget* control, bool enabled) {
  if (!enabled && control->hasFocus()) {
    control->setProperty(kFocusParked, true);
    control->clearFocus();
  }
  control->setEnabled(enabled);
  if (!enabled || !control->property(kFocusParked).toBool()) return;
  control->setProperty(kFocusParked, false);
  // The focus returns only when no widget has taken it and the control's window is active.
  if (!QApplication::focusWidget() && control->window()->isActiveWindow()) control->setFocus(Qt::OtherFocusReason);
}
