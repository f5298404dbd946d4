#pragma once
// An in-process server of the client protocol for the configurator's tests: it answers the
// login, the id list and the object sublists from a list of objects the test gives it,
// and records every request it got.
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <json/json.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader2.h"

struct FakeObject {
  int id;
  int type;             // "RtoType"."ID"
  std::string name;     // "RTO"."FriendlyName"
  std::string typeName; // "RtoType"."FriendlyName"
  int parentBcp;
};

class FakeServer : public QObject {
  Q_OBJECT

 public:
  explicit FakeServer(std::string password);
  quint16 Port() const { return mServer.serverPort(); }
  void SetObjects(std::vector<FakeObject> objects) { mObjects = std::move(objects); }
  // The sizes of the ID_GET_RTO_SUBLIST requests, in arrival order.
  const std::vector<int>& SublistSizes() const { return mSublists; }
  const std::vector<std::string>& Signatures() const { return mSignatures; }
  int Connections() const { return mConnections; }
  // A refused login closes the connection, as a server that restarts meanwhile would.
  bool closeAfterRefusal = false;
  // The connection is closed instead of answering the sublist request with this number
  // (counted from 1 over the server's life); 0: never.
  int dropAtSublist = 0;
  // Sent on every connection: a reply nobody asked for.
  void Broadcast(const Json::Value& message);
  // The ID_GET_RTO_SUBLIST reply with the objects of these ids.
  Json::Value Sublist(const std::vector<int>& ids) const;
  Json::Value IdList() const;

 private slots:
  void OnConnection();

 private:
  void OnData(QTcpSocket* socket);
  static void Write(QTcpSocket* socket, Json::Value reply);
  void Answer(QTcpSocket* socket, const Json::Value& request);
  Json::Value Item(const FakeObject& o) const;

  QTcpServer mServer;
  std::string mPassword;
  std::vector<FakeObject> mObjects;
  std::vector<int> mSublists;
  std::vector<std::string> mSignatures;
  std::map<QTcpSocket*, std::unique_ptr<Json::Reader2>> mReaders;
  int mConnections = 0;
};

// n objects with ids 1..n of alternating intrusion (1) and zone (32) types.
std::vector<FakeObject> SampleObjects(int n);
