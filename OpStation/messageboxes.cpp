/*
 * Shows one modal OK box and returns once it is closed.
 */
#include "messageboxes.h"

void MessageBoxes::Show(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok);
  box.exec();
}
