#pragma once
// The dialog that asks for the server's address and port.
#include <QDialog>

namespace Ui {
class SetIpAddressServer;
}

class SetIpAddressServer : public QDialog {
  Q_OBJECT

 public:
  explicit SetIpAddressServer(QWidget* parent = nullptr);
  ~SetIpAddressServer() override;
  QString getIp() const;
  int getPort() const;
  void SetIpAddresAndPort(const QString& ip, int port);

  Ui::SetIpAddressServer* ui;

 private slots:
  void on_buttonBox_accepted();
  void on_buttonBox_rejected();
};
