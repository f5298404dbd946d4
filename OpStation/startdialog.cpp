/*
 * Login dialog built from its generated form. The address, password and result widgets are handed
 * to the base class, which hides the address, clears the password and shows the result.
 */
#include "startdialog.h"

#include "ui_startdialog.h"

StartDialog::StartDialog(QWidget* parent) : StartDialogBase(parent), ui(new Ui::StartDialog) {
  ui->setupUi(this);
  UseFields(ui->lineEditIP, ui->lineEdit_Passw, ui->label_AuthRes);
}

StartDialog::~StartDialog() { delete ui; }

QString StartDialog::GetLogin() const { return ui->lineEdit_Login->text(); }
void StartDialog::SetIP() { HideAddress(); }
void StartDialog::SetLabel(const QString& text) { ShowResult(text); }

void StartDialog::showEvent(QShowEvent* event) {
  ClearPassword();
  QDialog::showEvent(event);
}
