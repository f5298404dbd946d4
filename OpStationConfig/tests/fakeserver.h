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

 private slots:
  void OnConnection();

 private:
  void OnData(QTcpSocket* socket);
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
