#include "setipaddressserver.h"

#include <QPushButton>

#include "adminconfig.h"
#include "inputchecks.h"
#include "prompter.h"
#include "ui_setipaddressserver.h"

SetIpAddressServer::SetIpAddressServer(QWidget* parent) : QDialog(parent), ui(new Ui::SetIpAddressServer) {
  ui->setupUi(this);
  // Qt's Russian translation leaves "OK" in Latin letters.
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText("ОК");
}

SetIpAddressServer::~SetIpAddressServer() { delete ui; }

QString SetIpAddressServer::getIp() const { return ui->lineEditIpAddress->text(); }

int SetIpAddressServer::getPort() const { return ui->lineEditPort->text().toInt(); }

void SetIpAddressServer::SetIpAddresAndPort(const QString& ip, int port) {
  ui->lineEditIpAddress->setText(ip);
  ui->lineEditPort->setText(QString::number(port));
}

void SetIpAddressServer::on_buttonBox_accepted() {
  // The record holds 19 bytes of address and the connection a 16-bit port: what does not
  // fit is refused here rather than cut or wrapped later.
  if (!AddressFits(getIp()) || !PortInRange(ui->lineEditPort->text())) {
    AskBox(windowTitle(), "Неверный адрес или порт. ", "Адрес до 19 байт, порт от 1 до 65535.",
           {{QMessageBox::Yes, "Закрыть."}});
    return;
  }
  done(1);
}

void SetIpAddressServer::on_buttonBox_rejected() { done(0); }
