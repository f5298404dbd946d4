/*
 * Wraps the login form, returning the typed name and password; its two buttons end the dialog with
 * result 1 or 0.
 */
#include "dialog.h"

#include "ui_dialog.h"

Dialog::Dialog(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog) { ui->setupUi(this); }

Dialog::~Dialog() { delete ui; }

QString Dialog::getLogin() const { return ui->lineEditName->text(); }

QString Dialog::getPassword() const { return ui->lineEditPassword->text(); }

void Dialog::setFileds() {
  // Prepares a new try: the name goes back to "admin" and the password is emptied.
  ui->lineEditName->setText("admin");
  ui->lineEditPassword->clear();
}

void Dialog::on_pushButton_clicked() { done(1); }

void Dialog::on_pushButton_2_clicked() { done(0); }

void SetStartupDialogFlags(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}
