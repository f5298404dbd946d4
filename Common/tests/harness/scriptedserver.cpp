/*
 * Each accepted socket gets a Peer in mPeers, and its index plus one is its connection number.
 * readyRead drives OnData, which cuts frames at a two-byte end mark and hands each to Take. Take
 * parses the frame, records it, asks admit, answers from the script unless mute, then calls
 * onRequest. Sending and ending resolve connections through PeerOf, where 0 means the latest.
 */
#include "scriptedserver.h"

#include <QTcpSocket>

#include "eventwait.h"
#include "jsonframe.h"

ScriptedServer::ScriptedServer(quint16 port) {
  connect(&mServer, &QTcpServer::newConnection, this, &ScriptedServer::OnConnection);
  mServer.listen(QHostAddress::LocalHost, port);
}

// The sockets go before what their signals reach.
ScriptedServer::~ScriptedServer() {
  for (const auto& peer : mPeers) {
    peer->socket->disconnect(this);
    delete peer->socket;
  }
}

void ScriptedServer::On(const std::string& signature, Answer answer) {
  // A null answer erases the entry, so requests of that signature go unanswered again.
  if (answer) mScript[signature] = std::move(answer);
  else mScript.erase(signature);
}

QByteArray ScriptedServer::Frame(const Json::Value& message) {
  return QByteArray::fromStdString(JsonFrame::Frame(message));
}

ScriptedServer::Peer* ScriptedServer::PeerOf(int connection) const {
  // 0 stands for the latest connection; with three connections, 0 becomes 3 and resolves to
  // mPeers[2]. A negative number, one past the count, or 0 with no connections yields nullptr.
  if (connection == 0) connection = Connections();
  return connection >= 1 && connection <= Connections() ? mPeers[connection - 1].get() : nullptr;
}

QTcpSocket* ScriptedServer::SocketOf(int connection) const {
  const Peer* peer = PeerOf(connection);
  return peer ? peer->socket : nullptr;
}

bool ScriptedServer::IsOpen(int connection) const {
  const QTcpSocket* socket = SocketOf(connection);
  return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void ScriptedServer::SendBytes(int connection, const QByteArray& bytes) {
  if (!IsOpen(connection)) return;
  QTcpSocket* socket = SocketOf(connection);
  socket->write(bytes);
  socket->flush();
  // The count covers only bytes handed to an open socket; a send to a connection that is not open
  // adds nothing.
  mBytesSent += bytes.size();
}

void ScriptedServer::SendToAll(const Json::Value& message) {
  for (int connection = 1; connection <= Connections(); ++connection) Send(connection, message);
}

void ScriptedServer::Drop(int connection) { End(connection, true); }

void ScriptedServer::Close(int connection) { End(connection, false); }

void ScriptedServer::End(int connection, bool drop) {
  if (!IsOpen(connection)) return;
  Peer* peer = PeerOf(connection);
  // Marking the peer ended before aborting or disconnecting stops OnData from taking further
  // frames of it.
  peer->ended = true;
  if (drop) peer->socket->abort();
  else peer->socket->disconnectFromHost();
}

bool ScriptedServer::WaitForClient(int timeoutMs) const {
  return WaitUntil([this] { return HasClient(); }, timeoutMs);
}

void ScriptedServer::OnConnection() {
  // One newConnection signal can stand for several pending sockets, so all of them are taken.
  while (QTcpSocket* socket = mServer.nextPendingConnection()) {
    mPeers.push_back(std::make_unique<Peer>());
    mPeers.back()->socket = socket;
    // mPeers only grows, so the number captured here stays the same connection for the server's
    // lifetime.
    const int connection = Connections();
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { OnData(connection); });
  }
}

void ScriptedServer::OnData(int connection) {
  Peer& peer = *mPeers[connection - 1];
  peer.bytes += peer.socket->readAll();
  const QByteArray mark("\xF8\xEF", 2);
  // The loop also stops once the peer is ended, for example after admit refused a request. Frames
  // still buffered are then never taken.
  for (int end; !peer.ended && (end = peer.bytes.indexOf(mark)) >= 0;) {
    const QByteArray raw = peer.bytes.left(end + mark.size());
    peer.bytes.remove(0, raw.size());
    Take(connection, raw);
  }
}

void ScriptedServer::Take(int connection, const QByteArray& raw) {
  Json::Value request;
  // The parse excludes the two-byte end mark. A frame that fails to parse is discarded without
  // being recorded.
  if (!JsonFrame::Parse(raw.constData(), raw.constData() + raw.size() - 2, request)) return;
  // The request is recorded before admit, so a refused request still appears in Requests and
  // Messages.
  mRequests.append({connection, request, raw});
  if (admit && !admit(connection, request)) {
    Close(connection);
    return;
  }
  if (!mute) {
    const auto answer = mScript.find(JsonFrame::GetString(request, "Signature"));
    if (answer != mScript.end()) answer->second(connection, request);
  }
  if (onRequest) onRequest(request);
}

QList<ScriptedServer::Request> ScriptedServer::Messages(const std::string& signature) const {
  QList<Request> found;
  for (const Request& r : mRequests)
    if (JsonFrame::GetString(r.message, "Signature") == signature) found.append(r);
  return found;
}

int ScriptedServer::CountOf(const std::string& signature) const { return Messages(signature).size(); }

const Json::Value* ScriptedServer::Last(const std::string& signature) const {
  for (auto it = mRequests.rbegin(); it != mRequests.rend(); ++it) {
    if (JsonFrame::GetString(it->message, "Signature") == signature) return &it->message;
  }
  return nullptr;
}

bool ScriptedServer::WaitForRequests(int count, int timeoutMs) const {
  // The count spans all connections and includes requests recorded before the call, unless
  // ClearRequests emptied the list.
  return WaitUntil([this, count] { return mRequests.size() >= count; }, timeoutMs);
}

bool ScriptedServer::WaitFor(const std::string& signature, int count, int timeoutMs) const {
  return WaitUntil([this, &signature, count] { return CountOf(signature) >= count; }, timeoutMs);
}
