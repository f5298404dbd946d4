/*
 * Forwards the shared login-dialog operations to the address, password and result widgets that a
 * derived dialog hands over with UseFields; every accessor dereferences those pointers, so
 * UseFields must come first.
 */
#include "startdialogbase.h"

#include <QLabel>
#include <QLineEdit>

void StartDialogBase::UseFields(QLineEdit* address, QLineEdit* password, QLabel* result) {
  m_address = address;
  m_password = password;
  m_result = result;
}

QString StartDialogBase::GetIP() const { return m_address->text(); }
QString StartDialogBase::GetPassw() const { return m_password->text(); }
void StartDialogBase::SetAddress(const QString& ip) { m_address->setText(ip); }
void StartDialogBase::HideAddress() { m_address->hide(); }
void StartDialogBase::ShowResult(const QString& text) { m_result->setText(text); }
void StartDialogBase::ClearPassword() { m_password->clear(); }
