/*
 * Accepts local connections on a free port and, for each, opens a second socket to the target port
 * and pumps bytes both ways; DropAll aborts every pair, and the destructor calls it.
 */
#include "loopbackproxy.h"

LoopbackProxy::LoopbackProxy(quint16 targetPort) : m_target(targetPort) {
  // Port 0 lets the system pick a free port, which Port() reports.
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
      auto* upstream = new QTcpSocket(this);
      m_pairs.append(Pair{client, upstream});
      Forward(client, upstream);
      Forward(upstream, client);
      upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }
  });
}

LoopbackProxy::~LoopbackProxy() { DropAll(); }

void LoopbackProxy::Forward(QTcpSocket* from, QTcpSocket* to) {
  // Bytes that arrive before the upstream connection is up wait in `from`.
  auto pump = [from, to] {
    if (to->state() == QAbstractSocket::ConnectedState) to->write(from->readAll());
  };
  connect(from, &QTcpSocket::readyRead, this, pump);
  connect(to, &QTcpSocket::connected, this, pump);
  // A side that hangs up closes the other; the second Forward call covers the reverse direction.
  connect(from, &QTcpSocket::disconnected, to, &QTcpSocket::disconnectFromHost);
}

void LoopbackProxy::DropAll() {
  for (const Pair& p : m_pairs) {
    // Connections received by this proxy, the pumps, are cut before the abort.
    p.client->disconnect(this);
    p.upstream->disconnect(this);
    p.client->abort();
    p.upstream->abort();
    p.client->deleteLater();
    p.upstream->deleteLater();
  }
  m_pairs.clear();
}
