#include "fakeserver.h"

#include <QTcpSocket>

#include "jsonframe.h"

namespace {

QString Text(const Json::Value& v, const char* key) { return QString::fromStdString(JsonFrame::GetString(v, key)); }

}  // namespace

// An intrusion loop, ready unless another state is set.
Json::Value FakeServer::ObjectItem(const std::string& id) const {
  Json::Value item;
  item["RTO"]["ID"] = id;
  item["RTO"]["FriendlyName"] = "Зона " + id + " : ШС " + id;
  item["RTO"]["PARENT_BCP"] = "101";
  item["RtoType"]["ID"] = "1";
  item["RtoType"]["Name"] = "ALARM";
  item["RtoType"]["FriendlyName"] = "Охранный ШС";
  item["RtoState"]["RtoStateId"] = "258";
  item["RtoState"]["RtoStateType"] = "0";
  item["RtoState"]["Name"] = "READY";
  item["RtoState"]["FriendlyName"] = "Готов";
  auto listed = mListedStates.find(id);
  if (listed != mListedStates.end()) item["RtoState"] = listed->second;
  return item;
}

void FakeServer::SetListedState(int rtoID, int stateID, int stateClass, const std::string& name) {
  Json::Value& state = mListedStates[std::to_string(rtoID)];
  state["RtoStateId"] = std::to_string(stateID);
  state["RtoStateType"] = std::to_string(stateClass);
  state["Name"] = name;
  state["FriendlyName"] = name;
}

FakeServer::FakeServer() {
  acceptLogin = [](const QString&, const QString&) { return true; };
  connect(&mServer, &QTcpServer::newConnection, this, &FakeServer::OnConnection);
}

bool FakeServer::Listen() { return mServer.listen(QHostAddress::LocalHost, 8081); }

bool FakeServer::IsOpen(int connection) const {
  return connection >= 1 && connection <= Connections() &&
         mPeers[connection - 1]->socket->state() == QAbstractSocket::ConnectedState;
}

QList<FakeServer::Received> FakeServer::Messages(const QString& signature) const {
  QList<Received> found;
  for (const Received& r : mReceived)
    if (Text(r.message, "Signature") == signature) found.append(r);
  return found;
}

void FakeServer::Push(int connection, const Json::Value& message) {
  const std::string frame = JsonFrame::Frame(message);
  PushBytes(connection, QByteArray(frame.data(), static_cast<int>(frame.size())));
}

void FakeServer::PushBytes(int connection, const QByteArray& bytes) {
  if (IsOpen(connection)) mPeers[connection - 1]->socket->write(bytes);
}

void FakeServer::Drop(int connection) {
  if (IsOpen(connection)) mPeers[connection - 1]->socket->abort();
}

void FakeServer::OnConnection() {
  while (QTcpSocket* socket = mServer.nextPendingConnection()) {
    mPeers.push_back(std::make_unique<Peer>());
    mPeers.back()->socket = socket;
    const int connection = Connections();
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { OnData(connection); });
  }
}

void FakeServer::OnData(int connection) {
  Peer& peer = *mPeers[connection - 1];
  const QByteArray bytes = peer.socket->readAll();
  peer.reader.AddData(bytes.constData(), bytes.size());
  Json::Value message;
  while (peer.reader.GetValue(message)) {
    mReceived.append({connection, message});
    if (admit && !admit(connection, message)) {
      peer.socket->disconnectFromHost();
      return;
    }
    if (!mute) Answer(connection, message);
  }
}

void FakeServer::Answer(int connection, const Json::Value& request) {
  const QString signature = Text(request, "Signature");
  Json::Value reply;
  reply["Signature"] = signature.toStdString();
  if (signature == "ID_AUTHORIZATION") {
    const bool ok = acceptLogin(Text(request, "Login"), Text(request, "Password"));
    reply["result"] = ok ? "OK" : "Error";
    Push(connection, reply);
    if (afterLogin) afterLogin(ok);
  } else if (signature == "ID_GET_RTO_SUBLIST") {
    const Json::Value& ids = request["RtoList"];
    Json::Value list(Json::objectValue);
    for (unsigned i = 0; ids.isObject() && i < ids.size(); ++i)
      list[std::to_string(i)] = ObjectItem(ids[std::to_string(i)].asString());
    reply["RtoList"] = list.empty() ? Json::Value() : list;
    Push(connection, reply);
  } else if (signature == "ID_GET_RTO_ACTIONLIST" && Text(request, "RtoType") == "1") {
    reply["RtoType"]["ID"] = "1";
    reply["ACTIONS"]["0"]["ID"] = "257";
    reply["ACTIONS"]["0"]["FriendlyName"] = "Поставить на охрану";
    Push(connection, reply);
  } else if (signature == "ID_PING") {
    Push(connection, request);
  } else if (signature == "ID_DO_ACTION") {
    reply["Signature"] = "ID_DO_ACTION_RESULT";
    reply["result"] = "Выполнено";
    Push(connection, reply);
  }
}
