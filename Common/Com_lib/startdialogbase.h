#pragma once
// What the login dialogs of the workstation and the configurator share: the server
// address, the password and the line that tells how the last attempt ended. Each program
// keeps its own form and hands its fields over.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

class StartDialogBase : public QDialog {
 public:
  using QDialog::QDialog;

  QString GetIP() const;
  QString GetPassw() const;

 protected:
  void UseFields(QLineEdit* address, QLineEdit* password, QLabel* result);
  void SetAddress(const QString& ip);
  void HideAddress();
  void ShowResult(const QString& text);
  void ClearPassword();

 private:
  QLineEdit* m_address = nullptr;
  QLineEdit* m_password = nullptr;
  QLabel* m_result = nullptr;
};
