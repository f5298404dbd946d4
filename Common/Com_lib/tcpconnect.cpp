#include "tcpconnect.h"

namespace {
constexpr qint64 kReadBufferBytes = 200000;
}

TcpConnect::TcpConnect(QObject* parent) : QObject(parent) {}

void TcpConnect::connectToSever(QString ip, int targetPort) {
  bConnected = false;
  bErrorConnect = false;
  server = ip;
  port = targetPort;
  socket.connectToHost(server, quint16(port), QIODevice::ReadWrite);
  socket.setReadBufferSize(kReadBufferBytes);
}

void TcpConnect::Close() { socket.close(); }

int TcpConnect::WriteData(const char* buf, int len) {
  const qint64 written = socket.write(buf, len);
  return written < 0 ? -1 : int(written);
}

void TcpConnect::onSokConnected() { bConnected = true; }

void TcpConnect::error(QAbstractSocket::SocketError) { bErrorConnect = true; }
