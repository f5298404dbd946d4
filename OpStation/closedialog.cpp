/*
 * Switches the close dialog between its exit layout and its change-of-user layout. The exit layout
 * hides the login field and leaves only the password. Callers read the choice and the fields after
 * exec.
 */
#include "closedialog.h"

#include "ui_closedialog.h"

CloseDialog::CloseDialog(QWidget* parent) : QDialog(parent), ui(new Ui::CloseDialog) {
  ui->setupUi(this);
  // The exit note stays hidden until the exit button is checked.
  ui->labelExit->hide();
}

CloseDialog::~CloseDialog() { delete ui; }

void CloseDialog::on_radioButtonExit_clicked(bool) {
  if (!ui->radioButtonExit->isChecked()) return;
  ui->labelExit->show();
  ui->labelLogin->hide();
  ui->lineEditLogin->hide();
}

void CloseDialog::on_radioButtonAuth_clicked(bool) {
  if (!ui->radioButtonAuth->isChecked()) return;
  ui->labelExit->hide();
  ui->labelLogin->show();
  ui->lineEditLogin->show();
}

bool CloseDialog::IsExit() const { return ui->radioButtonExit->isChecked(); }
QString CloseDialog::GetLogin() const { return ui->lineEditLogin->text(); }
QString CloseDialog::GetPassw() const { return ui->lineEditPassword->text(); }
void CloseDialog::SetLabel(const QString& text) { ui->label_ResA->setText(text); }

void CloseDialog::showEvent(QShowEvent* event) {
  // A password typed for an earlier opening is cleared each time the dialog shows, but the login
  // is kept.
  ui->lineEditPassword->clear();
  QDialog::showEvent(event);
}
