/*
 * Fake object server for the configurator's tests. Its constructor binds handlers for the login,
 * id-list and sublist requests to the ScriptedServer base. The login passes only for "admin" with
 * the given password, and a refused login can close the connection. The id list and sublists are
 * built from the objects set by the test, while SublistSizes reads back the recorded sublist
 * requests. dropAtSublist cuts the connection at a chosen sublist request, and SampleObjects
 * builds the standard object list.
 */
#include "objectserver.h"

#include <cstdlib>

#include "jsonframe.h"
#include "keyedlist.h"

namespace {

// Every reply as the server writes it, "VERSION" "1" set.
Json::Value Reply(const char* signature) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = signature;
  reply["VERSION"] = "1";
  return reply;
}

}  // namespace

ObjectServer::ObjectServer(std::string password) : mPassword(std::move(password)) {
  On("ID_AUTHORIZATION", [this](int connection, const Json::Value& request) { AnswerLogin(connection, request); });
  On("ID_GET_ALL_ID_RTO_LIST", [this](int connection, const Json::Value&) { Send(connection, IdList()); });
  On("ID_GET_RTO_SUBLIST", [this](int connection, const Json::Value& request) { AnswerSublist(connection, request); });
}

void ObjectServer::AnswerLogin(int connection, const Json::Value& request) {
  // Both fields must match exactly; any other login name is refused even with the right password.
  const bool ok = JsonFrame::GetString(request, "Login") == "admin" &&
                  JsonFrame::GetString(request, "Password") == mPassword;
  Json::Value reply = Reply("ID_AUTHORIZATION");
  reply["result"] = ok ? "OK" : "Error";
  Send(connection, reply);
  // The "Error" reply is sent before the close, so the client sees the refusal and then the
  // dropped connection.
  if (!ok && closeAfterRefusal) Close(connection);
}

void ObjectServer::AnswerSublist(int connection, const Json::Value& request) {
  // The count includes the request being handled, so dropAtSublist = 2 drops exactly the second
  // sublist request. It is dropped without any reply.
  if (CountOf("ID_GET_RTO_SUBLIST") == dropAtSublist) {
    Drop(connection);
    return;
  }
  std::vector<int> ids;
  // Ids arrive as strings and are parsed with atoi, so a non-numeric entry becomes 0 and matches
  // no object.
  JsonFrame::ForEachEntry(JsonFrame::Member(request, "RtoList"),
                          [&](const Json::Value& id) { ids.push_back(std::atoi(JsonFrame::StringOf(id).c_str())); });
  Send(connection, Sublist(ids));
}

std::vector<int> ObjectServer::SublistSizes() const {
  std::vector<int> sizes;
  // Each recorded request is counted by the length of its "RtoList", in arrival order; a request
  // with no list counts as 0.
  for (const Request& r : Messages("ID_GET_RTO_SUBLIST")) sizes.push_back(int(JsonFrame::Member(r.message, "RtoList").size()));
  return sizes;
}

// Every field is written as a string, and each object is always reported in the normal state.
Json::Value ObjectServer::Item(const FakeObject& o) const {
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

Json::Value ObjectServer::IdList() const {
  Json::Value ids;  // null when there are no objects
  // Ids follow the order of mObjects, each as a string.
  for (const FakeObject& o : mObjects) JsonFrame::AppendEntry(ids, std::to_string(o.id));
  Json::Value reply = Reply("ID_GET_ALL_ID_RTO_LIST");
  reply["ID"] = ids;
  return reply;
}

Json::Value ObjectServer::Sublist(const std::vector<int>& ids) const {
  Json::Value list;  // null when none of the ids is an object
  // The outer loop runs over the requested ids, so items follow the request order. An id asked
  // twice appears twice, and unknown ids are skipped.
  for (int id : ids)
    for (const FakeObject& o : mObjects)
      if (o.id == id) JsonFrame::AppendEntry(list, Item(o));
  Json::Value reply = Reply("ID_GET_RTO_SUBLIST");
  reply["RtoList"] = list;
  return reply;
}

std::vector<FakeObject> SampleObjects(int n) {
  std::vector<FakeObject> objects;
  // Trace: i = 1 gives type 1, "ШС 1", parent 101 + 1 = 102; i = 2 gives type 32, "Зона 2", parent
  // 101.
  for (int i = 1; i <= n; ++i) {
    const bool zone = i % 2 == 0;
    objects.push_back({i, zone ? 32 : 1, (zone ? "Зона " : "ШС ") + std::to_string(i),
                       zone ? "Зона" : "Охранный ШС", 101 + i % 2});
  }
  return objects;
}
