#pragma once
// The connector's socket and what it knows about the current connection attempt.
#include <QObject>
#include <QString>
#include <QTcpSocket>

class TcpConnect : public QObject {
  Q_OBJECT
 public:
  explicit TcpConnect(QObject* parent = nullptr);

  // Starts connecting: clears the flags, keeps the target, limits the read buffer.
  void connectToSever(QString ip, int port);
  void Close();
  bool CheckConnected() const { return bConnected; }
  // Bytes written, or -1.
  int WriteData(const char* buf, int len);
  QTcpSocket* GetSocket() { return &socket; }

  bool bAuthFlag = false;
  QTcpSocket socket;
  bool bConnected = false;
  bool bErrorConnect = false;
  QString server;
  int port = 0;
  bool bFatalError = false;  // the connection-break notice has been shown

 public slots:
  void onSokConnected();
  void error(QAbstractSocket::SocketError);

 signals:
  void CheckLoginPasswordSignal();
};
