#pragma once
// A loopback TCP forwarder in the test's event loop: lets a test cut a client's
// connection to a real server without touching either side.
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackProxy : public QObject {
  Q_OBJECT
 public:
  explicit LoopbackProxy(quint16 targetPort);
  ~LoopbackProxy() override;
  quint16 Port() const { return m_server.serverPort(); }
  // Aborts every forwarded connection on both sides.
  void DropAll();

 private:
  struct Pair {
    QTcpSocket* client;
    QTcpSocket* upstream;
  };
  void Forward(QTcpSocket* from, QTcpSocket* to);
  QTcpServer m_server;
  quint16 m_target;
  QList<Pair> m_pairs;
};
