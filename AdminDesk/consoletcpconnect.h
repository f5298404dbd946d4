#pragma once
// The console's one connection to the server.
#include <QObject>
#include <QTcpSocket>
#include <json/json.h>
#include <memory>

#include "reader2.h"

class ConsoleTcpConnect : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kReadBufferBytes = 2 << 20;

  explicit ConsoleTcpConnect(QObject* parent = nullptr);
  ~ConsoleTcpConnect() override;

  QTcpSocket* GetSocket() { return &socket; }
  // Drops whatever the socket held or was doing and starts a fresh connection.
  void connectToSever(const QString& server, int port);
  void WriteData(const char* data, qint64 length);
  // Writes one message as a frame, "VERSION" "1" set.
  void SendJson(Json::Value message);
  // The start-up's framing reader; the main window takes what it still holds.
  Json::Reader2& Reader() { return *reader; }

  bool bAuthFlag = false;
  bool bDemoMode = false;
  QTcpSocket socket;
  bool bConnected = false;
  bool bErrorConnect = false;
  QString server;
  int port = 0;
  bool bFatalError = false;
  // While the start-up waits for the demo and login replies, they are read here.
  bool bReadReplies = false;
  // While the login reply is awaited, a lost connection ends the program.
  bool bWatchLoss = false;

 signals:
  void CheckLoginPasswordSignal();
  void connectAttemptEnded();  // connected, or failed
  void connectionLost();       // the loss notice was closed

 public slots:
  void onSokConnected();
  void error(QAbstractSocket::SocketError socketError);
  void readyRead();
  void stateChanged(QAbstractSocket::SocketState state);
  void timerExit();

 private:
  std::unique_ptr<Json::Reader2> reader;
};

// The socket states that mean the connection is gone.
bool IsLostState(QAbstractSocket::SocketState state);
