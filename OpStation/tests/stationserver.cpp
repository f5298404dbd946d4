/*
 * Scripted station server. The constructor registers one handler per request signature, and each
 * reply is built as JSON. A login is decided by acceptLogin, answered, and then reported to
 * afterLogin. For a sublist, one item per requested id comes from ObjectItem, where names and
 * states set earlier override the defaults, and listItem may edit or drop each item. Action lists
 * are answered only for object type 1, with a single arm action. Actions get actionResult unless
 * it is empty.
 */
#include "stationserver.h"

#include "jsonframe.h"
#include "keyedlist.h"

namespace {

constexpr quint16 kStationPort = 8081;  // the workstation knows no other

QString Text(const Json::Value& v, const char* key) { return QString::fromStdString(JsonFrame::GetString(v, key)); }

Json::Value Reply(const char* signature) {
  Json::Value reply;
  reply["Signature"] = signature;
  return reply;
}

}  // namespace

StationServer::StationServer() : ScriptedServer(kStationPort) {
  // The default accepts every login, so tests that do not care about credentials need not set it.
  acceptLogin = [](const QString&, const QString&) { return true; };
  On("ID_AUTHORIZATION", [this](int connection, const Json::Value& request) { AnswerLogin(connection, request); });
  On("ID_GET_RTO_SUBLIST", [this](int connection, const Json::Value& request) { AnswerSublist(connection, request); });
  On("ID_GET_RTO_ACTIONLIST", [this](int connection, const Json::Value& request) {
    // A request for any other object type gets no reply at all.
    if (Text(request, "RtoType") != "1") return;
    Json::Value reply = Reply("ID_GET_RTO_ACTIONLIST");
    reply["RtoType"]["ID"] = "1";
    Json::Value& arm = JsonFrame::AppendEntry(reply["ACTIONS"], Json::Value(Json::objectValue));
    arm["ID"] = "257";
    arm["FriendlyName"] = "Поставить на охрану";
    Send(connection, reply);
  });
  // Pings are echoed back unchanged, signature included.
  On("ID_PING", [this](int connection, const Json::Value& request) { Send(connection, request); });
  On("ID_DO_ACTION", [this](int connection, const Json::Value& request) {
    if (actionResult.empty()) return;
    Json::Value reply = Reply("ID_DO_ACTION_RESULT");
    reply["result"] = actionResult;
    // The request's TAG_ID goes back in the reply so the client can match the result to the action
    // it sent.
    reply["TAG_ID"] = Text(request, "TAG_ID").toStdString();  // as the server answers
    Send(connection, reply);
  });
}

void StationServer::AnswerLogin(int connection, const Json::Value& request) {
  const bool ok = acceptLogin(Text(request, "Login"), Text(request, "Password"));
  Json::Value reply = Reply("ID_AUTHORIZATION");
  reply["result"] = ok ? "OK" : "Error";
  Send(connection, reply);
  // afterLogin runs only after the reply has been sent, so its hook sees a client that already has
  // its answer.
  if (afterLogin) afterLogin(ok);
}

void StationServer::AnswerSublist(int connection, const Json::Value& request) {
  Json::Value list;  // null when no object was asked for
  JsonFrame::ForEachEntry(JsonFrame::Member(request, "RtoList"), [&](const Json::Value& id) {
    const std::string key = JsonFrame::StringOf(id);
    Json::Value item = ObjectItem(key);
    // Items are appended in request order unless listItem returns false. If nothing is requested,
    // or every item is refused, list stays null.
    if (!listItem || listItem(key, item)) JsonFrame::AppendEntry(list, std::move(item));
  });
  Json::Value reply = Reply("ID_GET_RTO_SUBLIST");
  reply["RtoList"] = list;
  Send(connection, reply);
}

// An intrusion loop, ready unless another state is set.
Json::Value StationServer::ObjectItem(const std::string& id) const {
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
  auto named = mListedNames.find(id);
  // Overrides are applied after the defaults. A set state replaces the whole RtoState object, not
  // single fields of it.
  if (named != mListedNames.end()) item["RTO"]["FriendlyName"] = named->second;
  auto listed = mListedStates.find(id);
  if (listed != mListedStates.end()) item["RtoState"] = listed->second;
  return item;
}

void StationServer::SetListedState(int rtoID, int stateID, int stateType, const std::string& name) {
  // operator[] creates the entry on first use and overwrites it later, so the last state set for
  // an id wins.
  Json::Value& state = mListedStates[std::to_string(rtoID)];
  state["RtoStateId"] = std::to_string(stateID);
  state["RtoStateType"] = std::to_string(stateType);
  state["Name"] = name;
  state["FriendlyName"] = name;
}

Json::Value StationServer::StateMessage(int rtoID, int stateID, int stateType, const std::string& name) {
  Json::Value m = Reply("ID_RTO_STATE");
  m["RTO"]["ID"] = std::to_string(rtoID);
  Json::Value& state = m["RtoState"];
  state["RtoStateId"] = std::to_string(stateID);
  state["RtoStateType"] = std::to_string(stateType);
  state["Name"] = name;
  // The keyword is copied into FriendlyName too, so the window shows it as the state's name.
  state["FriendlyName"] = name;
  return m;
}
