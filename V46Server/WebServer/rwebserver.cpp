/*
 * Runs the web server in its own thread and event loop. Each accepted socket gets a SocketClient
 * with two single-shot timers. The quiet timer is restarted by each read and processes the request
 * once the client stops sending. The deadline timer drops the client kRequestTimeMs after the
 * accept. All handlers share socketsList under mLock. ReleaseClient removes a client before
 * freeing it, so whichever handler comes second finds nothing and returns.
 */
#include "rwebserver.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "httprequest.h"
#include "httpsink.h"
#include "ServerDefines.h"
#include "socketclient.h"

Q_LOGGING_CATEGORY(lcWeb, "v46.web")

namespace {

// Length of the request head: up to and including its first empty line, or everything.
int HeadLength(const QByteArray& data) {
  // Example: "GET / HTTP/1.0\n\nbody" finds "\n\n" at index 14, so the head is 16 bytes including
  // the empty line.
  const int lflf = data.indexOf("\n\n");
  const int lfcrlf = data.indexOf("\n\r\n");
  if (lflf < 0 && lfcrlf < 0) return data.size();
  // When both line ends occur, whichever comes first ends the head.
  if (lfcrlf < 0 || (lflf >= 0 && lflf < lfcrlf)) return lflf + 2;
  return lfcrlf + 3;
}

}  // namespace

// Trailing slashes are removed, but a root of just "/" stays as it is.
webserver::webserver(int port, const QString& serverRoot, const QString& authUser,
                     const QString& authPassword)
    : CThread(THREAD_ID_WEB, nullptr),
      SERVERROOT(serverRoot),
      mPort(port),
      mAuthUser(authUser.toStdString()),
      mAuthPassword(authPassword.toStdString()) {
  while (SERVERROOT.size() > 1 && SERVERROOT.endsWith('/')) SERVERROOT.chop(1);
}

webserver::~webserver() {
  // The thread must stop before its clients are freed, because its handlers use them.
  if (isRunning()) StopThread();
  qDeleteAll(socketsList);
}

QString webserver::RootForConfigDir(const QString& configDir) {
  return configDir + QStringLiteral("/www");
}

void webserver::SetUploadFile(const QString& path, qint64 maxBytes) {
  mUploadPath = path;
  mMaxUploadBytes = maxBytes;
}

int webserver::ConnectionCount() {
  CAutoLock lock(&mLock);
  return socketsList.size();
}

void webserver::run() {
  if (server) {
    server->close();
    delete server;
  }
  server = new QTcpServer;
  const bool listening = server->listen(mAddress, static_cast<quint16>(mPort));
  qCDebug(lcWeb) << "server listen = " << listening;
  // Direct connections make the handlers run in the thread that emits, which is this thread's
  // event loop.
  const bool connected = connect(server, &QTcpServer::newConnection, this,
                                 &webserver::incommingConnection, Qt::DirectConnection);
  qCDebug(lcWeb) << "server connect = " << connected;
  // A failed listen gives -1. Otherwise this holds the port actually bound, which is the chosen
  // one when mPort is 0.
  mListeningPort = listening ? server->serverPort() : -1;
  // Once the event loop ends, every client is freed before the server is closed.
  if (bRun) exec();
  ReleaseAll();
  server->close();
  delete server;
  server = nullptr;
  mListeningPort = 0;
}

void webserver::incommingConnection() {
  // One signal can stand for several waiting connections, so all of them are taken.
  while (QTcpSocket* socket = server->nextPendingConnection()) {
    auto* client = new SocketClient;
    client->socket = socket;
    client->sinceAccept.start();
    client->quietTimer = new QTimer;
    client->quietTimer->setSingleShot(true);
    // The timer is the context object, so the connection goes away when the timer is deleted.
    connect(client->quietTimer, &QTimer::timeout, client->quietTimer,
            [this, client] { ProcessRequest(client); }, Qt::DirectConnection);
    // A connection that sends nothing, or never finishes its request, would be held for
    // ever and use up the descriptors.
    client->deadlineTimer = new QTimer;
    client->deadlineTimer->setSingleShot(true);
    connect(client->deadlineTimer, &QTimer::timeout, client->deadlineTimer,
            [this, client] { ReleaseClient(client); }, Qt::DirectConnection);
    // The deadline counts from the accept and is not restarted by reads.
    client->deadlineTimer->start(kRequestTimeMs);
    connect(socket, &QAbstractSocket::stateChanged, socket,
            [this, socket](QAbstractSocket::SocketState state) { stateChanged(socket, state); },
            Qt::DirectConnection);
    connect(socket, &QIODevice::readyRead, socket, [this, socket] { readyRead(socket); },
            Qt::DirectConnection);
    CAutoLock lock(&mLock);
    socketsList.append(client);
    qCDebug(lcWeb) << " id = " << client->id << "+++ADD TO LIST+++++++--- List size = "
                   << socketsList.size();
  }
}

void webserver::stateChanged(QTcpSocket* socket, QAbstractSocket::SocketState socketState) {
  qCDebug(lcWeb) << "--- List size = " << ConnectionCount();
  qCDebug(lcWeb) << "State = " << socketState;
  // Only the closing and unconnected states release the client.
  if (socketState != QAbstractSocket::ClosingState &&
      socketState != QAbstractSocket::UnconnectedState) {
    qCDebug(lcWeb) << "not connect";
    return;
  }
  if (SocketClient* client = FindClient(socket)) {
    qCDebug(lcWeb) << "Remove  socket = " << socketState;
    ReleaseClient(client);
  }
}

void webserver::readyRead(QTcpSocket* socket) {
  SocketClient* client = FindClient(socket);
  // One byte past the limit is enough to know that the request is too long.
  const qint64 room = kMaxRequestBytes + 1 - (client ? client->data.size() : 0);
  // Reading at least one byte also drains data from a socket that has no client.
  const QByteArray bytes = socket->read(qMax<qint64>(room, 1));
  qCDebug(lcWeb) << "size read " << bytes.size();
  if (!client || bytes.isEmpty()) return;
  if (!client->data.isEmpty()) qCDebug(lcWeb) << "000000000000000000000000000";
  client->data += bytes;
  qCDebug(lcWeb) << " id = " << client->id << " buffered " << client->data.size();
  // The elapsed time is also checked here, so a client that keeps trickling bytes is still cut
  // off.
  if (client->data.size() > kMaxRequestBytes || client->sinceAccept.elapsed() > kRequestTimeMs) {
    qCDebug(lcWeb) << " id = " << client->id << " request too long, connection closed";
    ReleaseClient(client);
    return;
  }
  // The request is processed only after no data has come for mQuietTimeMs.
  client->quietTimer->start(mQuietTimeMs.load());
}

void webserver::process() {
  // Re-arms itself every 1000 ms.
  QTimer::singleShot(1000, this, &webserver::process);
}

SocketClient* webserver::FindClient(QObject* socket) {
  CAutoLock lock(&mLock);
  for (SocketClient* client : socketsList) {
    if (client->socket == socket) return client;
  }
  return nullptr;
}

void webserver::ProcessRequest(SocketClient* client) {
  {
    CAutoLock lock(&mLock);
    // The deadline or a state change may already have released this client.
    if (!socketsList.contains(client)) return;
  }
  // None of the socket handlers may run while the answer is written: the
  // waits inside the writes deliver the socket's signals.
  client->socket->disconnect();
  client->deadlineTimer->stop();
  // The sink sees bRun, so stopping the thread also ends writes that are still waiting.
  SocketSink sink(client->socket, bRun);
  HandleRequest(*client, sink);
  ReleaseClient(client);
}

void webserver::ReleaseClient(SocketClient* client) {
  {
    CAutoLock lock(&mLock);
    // removeOne fails for a client that is already released, which makes a second call do nothing.
    if (!socketsList.removeOne(client)) return;
  }
  QTcpSocket* socket = client->socket;
  socket->disconnect();
  socket->disconnectFromHost();
  socket->deleteLater();
  delete client;
}

void webserver::ReleaseAll() {
  QList<SocketClient*> clients;
  {
    CAutoLock lock(&mLock);
    // The list is taken under the lock and emptied there. The clients are then freed without
    // holding the lock.
    clients.swap(socketsList);
  }
  for (SocketClient* client : clients) {
    client->socket->disconnect();
    client->socket->abort();
    // The event loop has ended by this point, so the socket is deleted directly.
    delete client->socket;
    delete client->quietTimer;
    client->quietTimer = nullptr;
    delete client->deadlineTimer;
    client->deadlineTimer = nullptr;
    delete client;
  }
}

void webserver::HandleRequest(SocketClient& client, HttpSink& out) {
  // The body stays in `data` for the upload route; the head is read line by line.
  const int headLength = HeadLength(client.data);
  // `data` is cut down to the head so that GetLine reads only head lines. Afterwards it is set to
  // the body, for GetR.
  QByteArray body = client.data.mid(headLength);
  client.data.truncate(headLength);

  http_request request(&client);
  // Nothing is written when the request line cannot be parsed.
  if (!ParseRequestLine(client.GetLine(), request)) return;
  request.status_ = "202 OK";
  // Headers are read up to the first line that is empty or starts with CR or LF.
  for (std::string line = client.GetLine(); !line.empty() && line[0] != '\r' && line[0] != '\n';
       line = client.GetLine()) {
    ParseHeaderLine(line, request);
  }
  client.data = body;
  GetR(request, out);
  // A generic answer is written only when GetR left answer text or asked for authentication.
  if (!request.answer_.empty() || !request.auth_realm_.empty()) WriteGenericAnswer(request, out);
}
