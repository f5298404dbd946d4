#include "consoletcpconnect.h"

#include <QTimer>

#include "jsonframe.h"
#include "prompter.h"

using JsonFrame::GetString;

bool IsLostState(QAbstractSocket::SocketState state) {
  return state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ClosingState;
}

ConsoleTcpConnect::ConsoleTcpConnect(QObject* parent) : QObject(parent), reader(new Json::Reader2) {
  // Connected once for the whole run; the flags above say which events count now.
  connect(&socket, &QTcpSocket::connected, this, &ConsoleTcpConnect::onSokConnected);
  connect(&socket, &QTcpSocket::errorOccurred, this, &ConsoleTcpConnect::error);
  connect(&socket, &QTcpSocket::readyRead, this, &ConsoleTcpConnect::readyRead);
  connect(&socket, &QTcpSocket::stateChanged, this, &ConsoleTcpConnect::stateChanged);
}

ConsoleTcpConnect::~ConsoleTcpConnect() = default;

void ConsoleTcpConnect::connectToSever(const QString& serverAddress, int serverPort) {
  socket.abort();
  reader.reset(new Json::Reader2);
  bConnected = false;
  bErrorConnect = false;
  server = serverAddress;
  port = serverPort;
  socket.connectToHost(server, static_cast<quint16>(port), QIODevice::ReadWrite);
  socket.setReadBufferSize(kReadBufferBytes);
}

void ConsoleTcpConnect::WriteData(const char* data, qint64 length) { socket.write(data, length); }

void ConsoleTcpConnect::SendJson(Json::Value message) {
  message["VERSION"] = "1";
  const std::string frame = JsonFrame::Frame(message);
  WriteData(frame.data(), static_cast<qint64>(frame.size()));
}

void ConsoleTcpConnect::onSokConnected() {
  bConnected = true;
  emit connectAttemptEnded();
}

void ConsoleTcpConnect::error(QAbstractSocket::SocketError) {
  bErrorConnect = true;
  emit connectAttemptEnded();
}

void ConsoleTcpConnect::readyRead() {
  if (!bReadReplies) return;  // the main window reads from the hand-over on
  const QByteArray bytes = socket.readAll();
  if (!reader->AddData(bytes.constData(), bytes.size())) {
    emit CheckLoginPasswordSignal();  // a peer that floods us decides the wait: it failed
    return;
  }
  for (;;) {
    Json::Value message;
    const Json::Reader2::FrameResult got = reader->TakeFrame(message);
    if (got == Json::Reader2::kNoFrame) return;
    if (got == Json::Reader2::kBadFrame) continue;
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
