#pragma once
// Every message box, file dialog and modal form of the configurator opens through here, so
// that tests can answer them without a human. The defaults show the real ones.
#include <QMessageBox>
#include <QString>

class QDialog;
class QDialogButtonBox;
class QWidget;

// Qt's Russian translation leaves "OK" in Latin letters: the box's OK reads "ОК".
void RussianOk(QDialogButtonBox* buttons);

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // A message box with no default button; the button pressed.
  virtual QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons);
  // The standard open-file dialog; an empty text when no file was chosen.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
  // Runs a modal form; its result code.
  virtual int ExecDialog(QDialog* dialog);
};
