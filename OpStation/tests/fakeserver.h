#pragma once
// A stand-in server on port 8081 for the window tests: it answers logins by a rule, object
// sublists with alarm loops, action lists and actions, and records every message and
// connection. It runs in the test's thread; the window's waits handle its events.
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <json/json.h>
#include <memory>
#include <vector>

#include "reader2.h"

class QTcpSocket;

class FakeServer : public QObject {
  Q_OBJECT

 public:
  struct Received {
    int connection;  // 1 for the first connection
    Json::Value message;
  };

  FakeServer();
  bool Listen();
  // Decides each login; the default accepts every login.
  std::function<bool(const QString& login, const QString& password)> acceptLogin;
  // Looks at each request first; false closes its connection without an answer.
  std::function<bool(int connection, const Json::Value& request)> admit;
  // Called after each login reply with its result.
  std::function<void(bool accepted)> afterLogin;

  int Connections() const { return static_cast<int>(mPeers.size()); }
  bool IsOpen(int connection) const;
  QList<Received> Messages(const QString& signature) const;
  void Push(int connection, const Json::Value& message);

 private slots:
  void OnConnection();

 private:
  struct Peer {
    QTcpSocket* socket;
    Json::Reader2 reader;
  };
  void OnData(int connection);
  void Answer(int connection, const Json::Value& request);

  QTcpServer mServer;
  std::vector<std::unique_ptr<Peer>> mPeers;
  QList<Received> mReceived;
};
