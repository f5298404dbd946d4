/*
 * Sets up the generated login form and hands its address, password and result fields to the base
 * class. It then hides the server-connect box and centres the dialog on its screen each time it is
 * shown.
 */
#include "startdialog.h"

#include <QScreen>

#include "dialogseam.h"
#include "ui_startdialog.h"

StartDialog::StartDialog(QWidget* parent) : StartDialogBase(parent), ui(new Ui::StartDialog) {
  ui->setupUi(this);
  UseFields(ui->lineEditIP, ui->lineEdit_Passw, ui->label_Result);
  ui->checkBoxServerConnect->hide();
  RussianOk(ui->buttonBox);
}

StartDialog::~StartDialog() { delete ui; }

void StartDialog::SetIP(const QString& ip) { SetAddress(ip); }

void StartDialog::SetLabelRes(const QString& text) { ShowResult(text); }

bool StartDialog::ConnectToServer() const { return ui->checkBoxServerConnect->isChecked(); }

void StartDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QRect room = screen()->availableGeometry();
  // The offset uses frameGeometry, so the window frame is included when centring.
  move(room.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}
