#pragma once
// The connector's socket and what it knows about the current connection attempt.
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <json/json.h>

class TcpConnect : public QObject {
  Q_OBJECT
 public:
  // The socket holds at most this many unread bytes.
  static constexpr qint64 kReadBufferBytes = 200000;

  explicit TcpConnect(QObject* parent = nullptr, qint64 readBufferBytes = kReadBufferBytes);

  // Starts connecting: clears the flags, keeps the target, limits the read buffer.
  void connectToSever(QString ip, int port);
  void Close();
  bool CheckConnected() const { return bConnected; }
  // Bytes written, or -1.
  int WriteData(const char* buf, int len);
  // Writes one message as a frame, "VERSION" "1" set.
  void SendJson(Json::Value message);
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
  void connectAttemptEnded();  // connected, or failed

 private:
  qint64 m_readBufferBytes;
};
