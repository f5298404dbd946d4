/*
 * The default seam forwards straight to Qt's own file dialog and modal loop.
 */
#include "dialogseam.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

const QString kRussianOk = "ОК";

void RussianOk(QDialogButtonBox* buttons) {
  // A button box without an Ok button is left unchanged.
  if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(kRussianOk);
}

QString DialogSeam::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

int DialogSeam::ExecDialog(QDialog* dialog) { return dialog->exec(); }
