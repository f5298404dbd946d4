#include "startdialog.h"

#include "ui_startdialog.h"

StartDialog::StartDialog(QWidget* parent) : QDialog(parent), ui(new Ui::StartDialog) { ui->setupUi(this); }

StartDialog::~StartDialog() { delete ui; }

QString StartDialog::GetLogin() const { return ui->lineEdit_Login->text(); }
QString StartDialog::GetPassw() const { return ui->lineEdit_Passw->text(); }
QString StartDialog::GetIP() const { return ui->lineEditIP->text(); }
void StartDialog::SetIP() { ui->lineEditIP->hide(); }
void StartDialog::SetLabel(const QString& text) { ui->label_AuthRes->setText(text); }

void StartDialog::showEvent(QShowEvent* event) {
  ui->lineEdit_Passw->clear();
  QDialog::showEvent(event);
}
