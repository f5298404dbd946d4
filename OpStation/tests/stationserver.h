#pragma once
// A stand-in server on port 8081 for the window tests: it answers logins by a rule, object
// sublists with alarm loops, action lists and actions, and records every message and
// connection. It runs in the test's thread; the window's waits handle its events.
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <map>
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
  // A server that reads everything and answers nothing, its connections left open.
  bool mute = false;
  // The state the object lists give an object (ready unless set).
  void SetListedState(int rtoID, int stateID, int stateClass, const std::string& name);

  int Connections() const { return static_cast<int>(mPeers.size()); }
  bool IsOpen(int connection) const;
  QList<Received> Messages(const QString& signature) const;
  void Push(int connection, const Json::Value& message);
  void PushBytes(int connection, const QByteArray& bytes);
  void Drop(int connection);
  void StopListening() { mServer.close(); }

 private slots:
  void OnConnection();

 private:
  struct Peer {
    QTcpSocket* socket;
    Json::Reader2 reader;
  };
  void OnData(int connection);
  void Answer(int connection, const Json::Value& request);

  Json::Value ObjectItem(const std::string& id) const;

  QTcpServer mServer;
  std::vector<std::unique_ptr<Peer>> mPeers;
  QList<Received> mReceived;
  std::map<std::string, Json::Value> mListedStates;
};
