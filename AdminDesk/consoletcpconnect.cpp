#include "consoletcpconnect.h"

#include <QTimer>

#include "jsonframe.h"
#include "prompter.h"

using JsonFrame::GetString;

bool IsLostState(QAbstractSocket::SocketState state) {
  return state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState;
}

ConsoleTcpConnect::ConsoleTcpConnect(QObject* parent) : TcpConnect(parent, kListReadBufferBytes) {
  // Connected once for the whole run; the flags above say which events count now.
  connect(&socket, &QTcpSocket::connected, this, &ConsoleTcpConnect::onSokConnected);
  connect(&socket, &QTcpSocket::errorOccurred, this, &ConsoleTcpConnect::error);
  connect(&socket, &QTcpSocket::readyRead, this, &ConsoleTcpConnect::readyRead);
  connect(&socket, &QTcpSocket::stateChanged, this, &ConsoleTcpConnect::stateChanged);
}

// The socket belongs to the base and goes after this part: its last signals must not reach
// the slots of this part.
ConsoleTcpConnect::~ConsoleTcpConnect() { socket.disconnect(this); }

void ConsoleTcpConnect::connectToSever(const QString& serverAddress, int serverPort) {
  socket.abort();
  reader.Reset();
  TcpConnect::connectToSever(serverAddress, serverPort);
}

void ConsoleTcpConnect::readyRead() {
  if (!bReadReplies) return;  // the main window reads from the hand-over on
  const QByteArray bytes = socket.readAll();
  if (!reader.Add(bytes.constData(), bytes.size())) {
    emit CheckLoginPasswordSignal();  // a peer that floods us decides the wait: it failed
    return;
  }
  Json::Value message;
  while (reader.Next(message)) {
    // Pushed messages (a log record, say) may come before the reply: they are passed over.
    const std::string signature = GetString(message, "Signature");
    const bool ok = GetString(message, "result") == "OK";
    if (signature == "ID_AUTHORIZATION") {
      bAuthFlag = ok;
    } else if (signature == "ID_CHECK_DEMO") {
      bDemoMode = ok;
    } else {
      continue;
    }
    emit CheckLoginPasswordSignal();
    return;
  }
}

void ConsoleTcpConnect::stateChanged(QAbstractSocket::SocketState state) {
  if (bWatchLoss && IsLostState(state)) QTimer::singleShot(100, this, &ConsoleTcpConnect::timerExit);
}

void ConsoleTcpConnect::timerExit() {
  if (bFatalError) return;
  bFatalError = true;
  AskBox("Ошибка подключения.", "Разрыв соединения с сервером. ", QString(), {{QMessageBox::Close, "Выход"}});
  emit connectionLost();  // the start-up's wait ends, and with it the program
}
