#include "dialogseam.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

void RussianOk(QDialogButtonBox* buttons) {
  if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText("ОК");
}

QMessageBox::StandardButton DialogSeam::ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setDefaultButton(QMessageBox::NoButton);
  if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText("ОК");
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString DialogSeam::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

int DialogSeam::ExecDialog(QDialog* dialog) { return dialog->exec(); }
