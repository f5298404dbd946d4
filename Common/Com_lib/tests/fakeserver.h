#pragma once
// An in-process server speaking the client frames on a loopback port, for the connector's
// tests: it records every frame it receives and answers logins as told.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <json/json.h>
#include <string>

class FakeServer : public QObject {
  Q_OBJECT
 public:
  FakeServer();
  quint16 Port() const { return m_server.serverPort(); }

  // Frame bytes of a message as the server writes them.
  static QByteArray FrameOf(const Json::Value& msg);
  static QByteArray LoginReply(bool ok);

  void Send(const QByteArray& bytes);
  void Send(const Json::Value& msg) { Send(FrameOf(msg)); }
  void DropClient();
  bool HasClient() const { return m_client != nullptr; }
  // Waits until `count` frames have arrived in all.
  bool WaitForFrames(int count, int timeoutMs = 5000);
  bool WaitForClient(int timeoutMs = 5000);

  // Called for each received login request; by default it answers "OK".
  std::function<void(FakeServer&, const Json::Value&)> onLogin;

  QList<Json::Value> frames;  // every frame received, parsed
  QList<QByteArray> rawFrames;  // the same frames' texts, end mark included
  int connections = 0;

 private:
  void OnReadyRead();
  QTcpServer m_server;
  QTcpSocket* m_client = nullptr;
  QByteArray m_buffer;
};
