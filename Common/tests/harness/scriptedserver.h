#pragma once
// A server of the client protocol in the test's own event loop, on a loopback port: it
// takes any number of connections (numbered from 1), records every request with the
// connection it came on and its bytes, and answers as the test scripts it, request by
// request signature. Without a script it answers nothing.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <json/json.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

class ScriptedServer : public QObject {
  Q_OBJECT

 public:
  struct Request {
    int connection;       // 1 for the first connection
    Json::Value message;  // the parsed frame
    QByteArray raw;       // its bytes, end mark included
  };
  // Answers one request on the connection it came on.
  using Answer = std::function<void(int connection, const Json::Value& request)>;

  // Listens on `port` of the loopback address (0: a free one).
  explicit ScriptedServer(quint16 port = 0);
  ~ScriptedServer() override;
  bool Listening() const { return mServer.isListening(); }
  quint16 Port() const { return mServer.serverPort(); }
  void StopListening() { mServer.close(); }
  bool Listen(quint16 port) { return mServer.listen(QHostAddress::LocalHost, port); }

  // The script: the answer to requests of `signature` (null: none), replacing an earlier one.
  void On(const std::string& signature, Answer answer);
  // Looks at each request before its answer; false closes its connection unanswered, and
  // nothing more is read from it.
  std::function<bool(int connection, const Json::Value& request)> admit;
  // Sees every request after its answer.
  std::function<void(const Json::Value& request)> onRequest;
  // A server that reads everything and answers nothing, its connections left open.
  bool mute = false;

  // The frame bytes of a message as the server writes them.
  static QByteArray Frame(const Json::Value& message);
  // To one connection (0: the latest); nothing when it is not open.
  void Send(const Json::Value& message) { SendBytes(0, Frame(message)); }
  void Send(int connection, const Json::Value& message) { SendBytes(connection, Frame(message)); }
  void SendBytes(const QByteArray& bytes) { SendBytes(0, bytes); }
  void SendBytes(int connection, const QByteArray& bytes);
  void SendToAll(const Json::Value& message);
  // Ends a connection (0: the latest) at once, or closes it after what was written.
  void Drop(int connection = 0);
  void Close(int connection = 0);

  int Connections() const { return static_cast<int>(mPeers.size()); }
  bool IsOpen(int connection) const;
  // The latest connection is open.
  bool HasClient() const { return IsOpen(Connections()); }
  bool WaitForClient(int timeoutMs = 5000) const;

  // The bytes sent on all connections so far.
  qint64 BytesSent() const { return mBytesSent; }
  const QList<Request>& Requests() const { return mRequests; }
  void ClearRequests() { mRequests.clear(); }
  QList<Request> Messages(const std::string& signature) const;
  int CountOf(const std::string& signature) const;
  const Json::Value* Last(const std::string& signature) const;
  // Waits until `count` requests have come in all, or of `signature`.
  bool WaitForRequests(int count, int timeoutMs = 5000) const;
  bool WaitFor(const std::string& signature, int count = 1, int timeoutMs = 5000) const;

 private:
  struct Peer {
    QTcpSocket* socket;
    QByteArray bytes;    // received, not yet a whole frame
    bool ended = false;  // dropped or closed by the server: nothing more of it is read
  };
  void OnConnection();
  void OnData(int connection);
  void Take(int connection, const QByteArray& raw);
  Peer* PeerOf(int connection) const;
  QTcpSocket* SocketOf(int connection) const;
  void End(int connection, bool drop);

  QTcpServer mServer;
  std::vector<std::unique_ptr<Peer>> mPeers;
  std::map<std::string, Answer> mScript;
  QList<Request> mRequests;
  qint64 mBytesSent = 0;
};
