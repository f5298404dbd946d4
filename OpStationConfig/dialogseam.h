#pragma once
// Every message box, file dialog and modal form of the configurator opens through here, so
// that tests can answer them without a human. The defaults show the real ones.
#include <QString>

#include "boxseam.h"

class QDialog;
class QDialogButtonBox;
class QWidget;

// Qt's Russian translation leaves "OK" in Latin letters: the configurator's OK reads "ОК".
extern const QString kRussianOk;
void RussianOk(QDialogButtonBox* buttons);

// The message boxes come through Ask.
class DialogSeam : public BoxSeam {
 public:
  // The standard open-file dialog; an empty text when no file was chosen.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
  // Runs a modal form; its result code.
  virtual int ExecDialog(QDialog* dialog);
};
