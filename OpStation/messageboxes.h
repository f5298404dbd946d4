#pragma once
// Every message box of the workstation goes through here, so that tests can answer them.
#include <QMessageBox>
#include <QString>

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal box with one OK button.
  virtual void Show(QMessageBox::Icon icon, const QString& title, const QString& text);
};
