/*
 * Wraps a QTcpSocket for the connector: connectToSever resets the attempt flags and starts a
 * connect, and the connected and error slots set them and emit connectAttemptEnded for whoever
 * waits.
 */
#include "tcpconnect.h"

#include "jsonframe.h"

TcpConnect::TcpConnect(QObject* parent, qint64 readBufferBytes) : QObject(parent), m_readBufferBytes(readBufferBytes) {}

void TcpConnect::connectToSever(QString ip, int targetPort) {
  // Cleared first so that flags from an earlier attempt are not read as this one's outcome.
  bConnected = false;
  bErrorConnect = false;
  server = ip;
  port = targetPort;
  socket.connectToHost(server, quint16(port), QIODevice::ReadWrite);
  socket.setReadBufferSize(m_readBufferBytes);
}

void TcpConnect::Close() { socket.close(); }

int TcpConnect::WriteData(const char* buf, int len) {
  const qint64 written = socket.write(buf, len);
  return written < 0 ? -1 : int(written);
}

void TcpConnect::SendJson(Json::Value message) {
  message["VERSION"] = "1";
  const std::string frame = JsonFrame::Frame(message);
  WriteData(frame.data(), int(frame.size()));
}

void TcpConnect::onSokConnected() {
  bConnected = true;
  emit connectAttemptEnded();
}

void TcpConnect::error(QAbstractSocket::SocketError) {
  bErrorConnect = true;
  emit connectAttemptEnded();
}
