#include "fakeserver.h"

#include <cstdlib>

#include "jsonframe.h"

FakeServer::FakeServer(std::string password) : mPassword(std::move(password)) {
  connect(&mServer, &QTcpServer::newConnection, this, &FakeServer::OnConnection);
  mServer.listen(QHostAddress::LocalHost, 0);
}

void FakeServer::OnConnection() {
  while (QTcpSocket* socket = mServer.nextPendingConnection()) {
    ++mConnections;
    mReaders[socket] = std::make_unique<Json::Reader2>();
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
  }
}

void FakeServer::OnData(QTcpSocket* socket) {
  const QByteArray bytes = socket->readAll();
  Json::Reader2& reader = *mReaders[socket];
  reader.AddData(bytes.constData(), bytes.size());
  Json::Value request;
  while (reader.GetValue(request)) Answer(socket, request);
}

Json::Value FakeServer::Item(const FakeObject& o) const {
  Json::Value item;
  item["RTO"]["ID"] = std::to_string(o.id);
  item["RTO"]["FriendlyName"] = o.name;
  item["RTO"]["TCO_ID"] = "";
  item["RTO"]["PARENT_BCP"] = std::to_string(o.parentBcp);
  item["RtoType"]["ID"] = std::to_string(o.type);
  item["RtoType"]["Name"] = "T";
  item["RtoType"]["FriendlyName"] = o.typeName;
  item["RtoState"]["RtoStateId"] = "0";
  item["RtoState"]["RtoStateType"] = "0";
  item["RtoState"]["FriendlyName"] = "Норма";
  item["RtoState"]["Name"] = "NORMA";
  return item;
}

Json::Value FakeServer::IdList() const {
  Json::Value ids(Json::objectValue);
  for (const FakeObject& o : mObjects) ids[std::to_string(ids.size())] = std::to_string(o.id);
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_ALL_ID_RTO_LIST";
  reply["ID"] = ids.empty() ? Json::Value() : ids;
  return reply;
}

Json::Value FakeServer::Sublist(const std::vector<int>& ids) const {
  Json::Value list(Json::objectValue);
  for (int id : ids)
    for (const FakeObject& o : mObjects)
      if (o.id == id) list[std::to_string(list.size())] = Item(o);
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_RTO_SUBLIST";
  reply["RtoList"] = list.empty() ? Json::Value() : list;
  return reply;
}

void FakeServer::Write(QTcpSocket* socket, Json::Value reply) {
  reply["VERSION"] = "1";
  const std::string frame = JsonFrame::Frame(reply);
  socket->write(frame.data(), static_cast<qint64>(frame.size()));
}

void FakeServer::Broadcast(const Json::Value& message) {
  for (const auto& entry : mReaders) Write(entry.first, message);
}

void FakeServer::Answer(QTcpSocket* socket, const Json::Value& request) {
  const std::string signature = JsonFrame::GetString(request, "Signature");
  mSignatures.push_back(signature);
  if (signature == "ID_AUTHORIZATION") {
    const bool ok = JsonFrame::GetString(request, "Login") == "admin" &&
                    JsonFrame::GetString(request, "Password") == mPassword;
    Json::Value reply(Json::objectValue);
    reply["Signature"] = signature;
    reply["result"] = ok ? "OK" : "Error";
    Write(socket, reply);
    if (!ok && closeAfterRefusal) socket->disconnectFromHost();
  } else if (signature == "ID_GET_ALL_ID_RTO_LIST") {
    Write(socket, IdList());
  } else if (signature == "ID_GET_RTO_SUBLIST") {
    const Json::Value& wanted = JsonFrame::Member(request, "RtoList");
    mSublists.push_back(static_cast<int>(wanted.size()));
    if (static_cast<int>(mSublists.size()) == dropAtSublist) {
      socket->abort();
      return;
    }
    std::vector<int> ids;
    for (unsigned i = 0; i < wanted.size(); ++i)
      ids.push_back(std::atoi(JsonFrame::GetString(wanted, std::to_string(i).c_str()).c_str()));
    Write(socket, Sublist(ids));
  }
}

std::vector<FakeObject> SampleObjects(int n) {
  std::vector<FakeObject> objects;
  for (int i = 1; i <= n; ++i) {
    const bool zone = i % 2 == 0;
    objects.push_back({i, zone ? 32 : 1, (zone ? "Зона " : "ШС ") + std::to_string(i),
                       zone ? "Зона" : "Охранный ШС", 101 + i % 2});
  }
  return objects;
}
