#include "boxseam.h"

#include <QAbstractButton>

QMessageBox::StandardButton BoxSeam::Ask(const BoxSpec& spec) {
  QMessageBox box(spec.icon, spec.title, spec.text, QMessageBox::NoButton, spec.parent);
  if (!spec.informative.isEmpty()) box.setInformativeText(spec.informative);
  QMessageBox::StandardButtons all;
  for (const BoxButton& b : spec.buttons) all |= b.button;
  box.setStandardButtons(all);
  for (const BoxButton& b : spec.buttons) {
    if (!b.caption.isEmpty()) box.setButtonText(b.button, b.caption);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}
