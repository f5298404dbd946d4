/*
 * Runs a loopback TCP server that serves one client at a time. A new connection replaces the
 * earlier socket and clears its partial-frame buffer. Received bytes are cut at each two-byte end
 * mark into frames. Each frame is parsed and stored beside its raw text, and a login frame runs
 * onLogin, which by default replies OK. The wait helpers return once enough frames or a client
 * have arrived, or the timeout passes.
 */
#include "fakeserver.h"

#include "jsonframe.h"
#include "testsupport.h"

FakeServer::FakeServer() {
  onLogin = [](FakeServer& s, const Json::Value&) { s.Send(LoginReply(true)); };
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* next = m_server.nextPendingConnection()) {
      if (m_client) m_client->deleteLater();
      m_client = next;
      m_buffer.clear();
      ++connections;
      connect(next, &QTcpSocket::readyRead, this, &FakeServer::OnReadyRead);
    }
  });
}

QByteArray FakeServer::FrameOf(const Json::Value& msg) { return QByteArray::fromStdString(JsonFrame::Frame(msg)); }

QByteArray FakeServer::LoginReply(bool ok) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_AUTHORIZATION";
  reply["result"] = ok ? "OK" : "ERROR";
  return FrameOf(reply);
}

void FakeServer::Send(const QByteArray& bytes) {
  if (!m_client) return;
  m_client->write(bytes);
  m_client->flush();
}

void FakeServer::DropClient() {
  if (!m_client) return;
  m_client->abort();
  m_client->deleteLater();
  m_client = nullptr;
}

void FakeServer::OnReadyRead() {
  auto* socket = qobject_cast<QTcpSocket*>(sender());
  // Data still arriving on a socket that has since been replaced is ignored.
  if (socket != m_client) return;
  m_buffer += socket->readAll();
  const QByteArray mark("\xF8\xEF", 2);
  // A frame without its end mark stays buffered for the next read. A frame that fails to parse is
  // still appended, so frames and rawFrames stay index-aligned.
  for (int end; (end = m_buffer.indexOf(mark)) >= 0;) {
    const QByteArray raw = m_buffer.left(end + 2);
    m_buffer.remove(0, end + 2);
    Json::Value msg;
    JsonFrame::Parse(raw.left(end).toStdString(), msg);
    frames << msg;
    rawFrames << raw;
    if (JsonFrame::GetString(msg, "Signature") == "ID_AUTHORIZATION" && onLogin) onLogin(*this, msg);
  }
}

bool FakeServer::WaitForFrames(int count, int timeoutMs) {
  return WaitUntil([&] { return frames.size() >= count; }, timeoutMs);
}

bool FakeServer::WaitForClient(int timeoutMs) {
  return WaitUntil([&] { return m_client != nullptr; }, timeoutMs);
}
