#include "startdialog.h"

#include <QScreen>

#include "dialogseam.h"
#include "ui_startdialog.h"

StartDialog::StartDialog(QWidget* parent) : QDialog(parent), ui(new Ui::StartDialog) {
  ui->setupUi(this);
  ui->checkBoxServerConnect->hide();
  RussianOk(ui->buttonBox);
}

StartDialog::~StartDialog() { delete ui; }

QString StartDialog::GetIP() const { return ui->lineEditIP->text(); }

void StartDialog::SetIP(const QString& ip) { ui->lineEditIP->setText(ip); }

QString StartDialog::GetPassw() const { return ui->lineEdit_Passw->text(); }

void StartDialog::SetLabelRes(const QString& text) { ui->label_Result->setText(text); }

bool StartDialog::ConnectToServer() const { return ui->checkBoxServerConnect->isChecked(); }

void StartDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QRect room = screen()->availableGeometry();
  move(room.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}
