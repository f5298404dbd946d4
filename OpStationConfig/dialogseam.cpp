#include "dialogseam.h"

#include <QDialog>
#include <QFileDialog>

QMessageBox::StandardButton DialogSeam::ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setDefaultButton(QMessageBox::NoButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString DialogSeam::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

int DialogSeam::ExecDialog(QDialog* dialog) { return dialog->exec(); }
