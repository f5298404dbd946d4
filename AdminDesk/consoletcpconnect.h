#pragma once
// The console's one connection to the server: the client library's connection, with the
// start-up's reading of the demo and login replies.
#include <QObject>
#include <QTcpSocket>

#include "framereader.h"
#include "tcpconnect.h"

class ConsoleTcpConnect : public TcpConnect {
  Q_OBJECT

 public:
  // The object lists the console reads are larger than the workstation's.
  static constexpr qint64 kListReadBufferBytes = 2 << 20;

  explicit ConsoleTcpConnect(QObject* parent = nullptr);
  ~ConsoleTcpConnect() override;

  // Drops whatever the socket held or was doing and starts a fresh connection.
  void connectToSever(const QString& server, int port);
  // The start-up's framing reader; the main window takes what it still holds.
  FrameReader& Reader() { return reader; }

  bool bDemoMode = false;
  // While the start-up waits for the demo and login replies, they are read here.
  bool bReadReplies = false;
  // While the login reply is awaited, a lost connection ends the program.
  bool bWatchLoss = false;

 signals:
  void connectionLost();  // the loss notice was closed

 public slots:
  void readyRead();
  void stateChanged(QAbstractSocket::SocketState state);
  void timerExit();

 private:
  FrameReader reader;
};

// The socket states that mean the connection is gone.
bool IsLostState(QAbstractSocket::SocketState state);
