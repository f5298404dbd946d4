// What a client is shown of the registry: object lists, the actions of an object type, pushed states and accepts.
#include <QDateTime>
#include <cstdio>

#include "RtoActions.h"
#include "RtoTypes.h"
#include "codemaps.h"
#include "global_def.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "mainthread.h"
#include "rtoregistry.h"
#include "usersconfig.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// Copies a fixed-size character field up to its first NUL, or up to the whole field when it has
// none, so a name that fills its buffer still ends at the buffer's size.
std::string Text(const char* chars, size_t size) { return std::string(chars, strnlen(chars, size)); }

// A list without elements goes out as JSON null.
Json::Value OrNull(const Json::Value& list) { return list.empty() ? Json::Value() : list; }

// In demo mode the keys change the states of the demo object list, not those of the
// registry: an item of the registry reports the demo item's state when it has one, so a
// client that loads its objects during a demo alarm sees the alarm.
void TakeDemoState(const Json::Value& demoList, bool notExisting, Json::Value& item) {
  // Without an object under "RtoList" the item keeps what the registry gave it.
  const Json::Value& list = Member(demoList, "RtoList");
  if (!JsonFrame::IsObject(list)) return;
  const std::string id = GetString(Member(item, "RTO"), "ID");
  // The demo entry is found by the text of its RTO ID, which must equal the item's own RTO ID
  // text.
  const Json::Value* demo =
      JsonFrame::FindEntry(list, [&](const Json::Value& e) { return GetString(Member(e, "RTO"), "ID") == id; });
  if (!demo) return;
  const Json::Value& state = Member(*demo, "RtoState");
  const std::string stateId = GetString(state, "RtoStateId");
  if (stateId.empty()) return;  // no state of its own there (a zone never armed)
  for (const char* key : {"RtoStateId", "RtoStateType", "FriendlyName", "Name"})
    item["RtoState"][key] = GetString(state, key);
  // The demo keeps the state id as decimal text, but RTO.RtoStateId is hexadecimal, as
  // CreateRtoItem writes it. For example "26" becomes "1a", and a non-existing object gets "0".
  // Text that is not a number also gives "0".
  char hex[32];
  std::snprintf(hex, sizeof hex, "%lx", notExisting ? 0UL : std::strtoul(stateId.c_str(), nullptr, 10));
  item["RTO"]["RtoStateId"] = hex;
}

}  // namespace


// The ID is shifted by idOffset and then cast to uint32_t, so a sum of -1 goes out as
// "4294967295".
void CMainThread::CreateRtoItem(int index, Json::Value& item, long idOffset) {
  const RTO32& e = Registry().At(index);
  char buf[32];
  Json::Value& rto = item["RTO"];
  rto["ID"] = std::to_string(static_cast<uint32_t>(e.ID + idOffset));
  rto["PARENT_BCP"] = std::to_string(e.ParentHWID);
  // Only a detector gets a TCO_ID of two numbers and the fields of its own state. The other
  // objects get empty strings, so every item carries the same keys.
  if (e.IsDetector()) {
    std::snprintf(buf, sizeof buf, "%d %d", e.TcoBcp(), e.TcoNumber());
    rto["TCO_ID"] = buf;
  } else {
    rto["TCO_ID"] = "";
  }
  rto["FriendlyName"] = Registry().NameWithZone(index);
  // This id is hexadecimal, while RtoState.RtoStateId below is decimal: state 26 gives "1a" here
  // and "26" there. A non-existing object shows "0".
  std::snprintf(buf, sizeof buf, "%x", e.bNotExist ? 0u : static_cast<unsigned>(e.pRtoState.ID));
  rto["RtoStateId"] = buf;
  rto["ReadyForRestore"] = e.ReadyForRestore ? "1" : "0";
  Json::Value& type = item["RtoType"];
  type["ID"] = std::to_string(e.RTOType);
  const char* name = GetNameRtoType(e.RTOType);
  const char* display = GetFriendlyNameRtoType(e.RTOType);
  type["Name"] = name ? name : "";
  type["FriendlyName"] = display ? display : "";
  Json::Value& state = item["RtoState"];
  if (e.IsDetector()) {
    state["RtoStateId"] = std::to_string(e.pRtoState.ID);
    state["RtoStateType"] = std::to_string(e.pRtoState.Type);
    state["FriendlyName"] = Text(e.pRtoState.FriendlyName, sizeof e.pRtoState.FriendlyName);
    state["Name"] = Text(e.pRtoState.Name, sizeof e.pRtoState.Name);
  } else {
    for (const char* key : {"RtoStateId", "RtoStateType", "FriendlyName", "Name"}) state[key] = "";
  }
  // The demo overlay comes last, so a demo state overrides the registry's state.
  if (bFlagDemoMode) TakeDemoState(demoRtoList, e.bNotExist, item);
}

// Items are appended in registry order. An empty registry yields a null "RtoList".
void CMainThread::CreateJsonAllRtoList(Json::Value& value) {
  Json::Value list(Json::objectValue);
  for (int i = 0; i < Registry().Count(); ++i) {
    Json::Value item;
    CreateRtoItem(i, item);
    JsonFrame::AppendEntry(list, std::move(item));
  }
  value["RtoList"] = OrNull(list);
}

void CMainThread::SendJsonAllIdRtoList(const Json::Value&, int id) {
  Json::Value ids(Json::objectValue);
  // In demo mode the IDs come from the demo list as stored, without checking them against the
  // registry.
  if (bFlagDemoMode) {
    const Json::Value& list = Member(demoRtoList, "RtoList");
    JsonFrame::ForEachEntry(list, [&](const Json::Value& entry) { JsonFrame::AppendEntry(ids, Member(Member(entry, "RTO"), "ID")); });
  } else {
    for (int i = 0; i < Registry().Count(); ++i)
      JsonFrame::AppendEntry(ids, std::to_string(static_cast<uint32_t>(Registry().At(i).ID)));
  }
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_ALL_ID_RTO_LIST";
  reply["ID"] = OrNull(ids);
  SendJsonValue(reply, id);
}

void CMainThread::SendJsonRtosubList(const Json::Value& request, int id) { StartSublistReply(request, id); }

void CMainThread::SendJsonAllRtoList(const Json::Value&, int id) {
  Json::Value reply(Json::objectValue);
  if (bFlagDemoMode) {
    // The demo list goes out whole, with a null "RtoList" when it has none. The Signature is set
    // afterwards, so it overrides any Signature stored in the demo list.
    reply = demoRtoList.isObject() ? demoRtoList : Json::Value(Json::objectValue);
    if (!reply.isMember("RtoList")) reply["RtoList"] = Json::Value();
  } else {
    CreateJsonAllRtoList(reply);
  }
  reply["Signature"] = "ID_GET_ALLRTO_LIST";
  SendJsonValue(reply, id);
}

void CMainThread::SendRtoActionList(const Json::Value& request, int id) {
  const std::string typeText = GetString(request, "RtoType");
  // A type that is empty or longer than kMaxEchoBytes gets no reply at all, and so does a number
  // outside 0..0xFFFF or a type without an action table.
  if (typeText.empty() || typeText.size() > kMaxEchoBytes) return;  // no type has such a name
  bool ok = false;
  const long type = ValueToLong(Member(request, "RtoType"), ok);
  const RTOActionDataStruct* actions = type >= 0 && type <= 0xFFFF ? FindRtoActionList(static_cast<uint16_t>(type)) : nullptr;
  if (!actions) return;
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_RTO_ACTIONLIST";
  reply["RtoType"]["ID"] = typeText;
  const char* name = GetNameRtoType(static_cast<uint16_t>(type));
  const char* display = GetFriendlyNameRtoType(static_cast<uint16_t>(type));
  reply["RtoType"]["FriendlyName"] = display ? display : "";
  reply["RtoType"]["Name"] = name ? name : "";
  Json::Value list(Json::objectValue);
  // The action table ends with an entry whose ID is 0. A table that begins with that entry gives a
  // null "ACTIONS".
  for (const RTOActionDataStruct* a = actions; a->ID != 0; ++a) {
    Json::Value entry(Json::objectValue);
    entry["ID"] = std::to_string(a->ID);
    entry["FriendlyName"] = a->FriendlyName ? a->FriendlyName : "";
    JsonFrame::AppendEntry(list, std::move(entry));
  }
  reply["ACTIONS"] = OrNull(list);
  SendJsonValue(reply, id);
}

// The connection id is not used: the state goes through SendRtoEventToListener, keyed by the
// object's id.
void CMainThread::SendRtoStateToClient(long rtoId, const std::string& name, bool readyForRestore,
                                       const RTOStateDataStruct32& state, int) {
  Json::Value m(Json::objectValue);
  m["Signature"] = "ID_RTO_STATE";
  m["RTO"]["ID"] = std::to_string(rtoId);
  m["RTO"]["FriendlyName"] = name;
  m["RtoState"]["RtoStateId"] = std::to_string(state.ID);
  m["RtoState"]["RtoStateType"] = std::to_string(state.Type);
  m["RtoState"]["Name"] = Text(state.Name, sizeof state.Name);
  m["RtoState"]["FriendlyName"] = Text(state.FriendlyName, sizeof state.FriendlyName);
  m["ReadyForRestore"] = readyForRestore ? "1" : "0";
  SendRtoEventToListener(rtoId, m);
}

void CMainThread::WasAsseptedRtoState(const Json::Value& request, int id) {
  bool ok = false;
  const long rtoId = ValueToLong(Member(request, "RTO"), ok);
  std::string login;
  // The login is that of the first user whose client connections include this one. It stays empty
  // when no user has this connection.
  for (const UserItem& u : pUsersCfg->usersImem)
    if (u.idTcpClient.contains(id)) {
      login = u.login;
      break;
    }
  // The accept event: the object event of controller code 1.
  const uint16_t eventId = BcpCodeMaps::CompileToRtoEvent(1);
  const RTOEventDataStruct* event = BcpCodeMaps::GetRtoEventDescription(eventId);
  Json::Value m(Json::objectValue);
  m["Signature"] = "ID_RTO_EVENT";
  m["Date"] = QDate::currentDate().toString("dd.MM.yyyy").toStdString();
  m["Time"] = QTime::currentTime().toString("hh:mm:ss").toStdString();
  m["Event"]["ID"] = std::to_string(eventId);
  m["Event"]["Type"] = std::to_string(event->Type);
  m["Event"]["FriendlyName"] = event->FriendlyName ? event->FriendlyName : "";
  m["EventParametrs"] = login;
  // In demo mode the RTO part is the whole demo entry, with ID and FriendlyName lifted to its top
  // level. An object missing from the demo list sends nothing.
  if (bFlagDemoMode) {
    Json::Value* item = nullptr;
    if (!SearchInDemoRtoList(Member(request, "RTO"), item)) return;
    Json::Value rto = *item;
    rto["ID"] = Member(request, "RTO");
    rto["FriendlyName"] = Member(Member(*item, "RTO"), "FriendlyName");
    m["RTO"] = rto;
  } else {
    // Outside demo mode the ID must parse, exist in the registry and belong to a controller the
    // worker has. Otherwise no event is pushed.
    const int index = ok ? Registry().IndexOfId(static_cast<int32_t>(rtoId)) : -1;
    if (index < 0 || !HasBcp(Registry().At(index).ParentHWID)) return;
    m["RTO"]["ID"] = std::to_string(rtoId);
    m["RTO"]["FriendlyName"] = Registry().NameWithZone(index);
  }
  // Numbered and saved like every event: a workstation that was away learns from the ring
  // that another one accepted the alarm, which would otherwise go on sounding there.
  mEventRoad.NumberAndPush(m);
}

void CMainThread::SaveJsonAllRtoListDemo(const Json::Value&, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_SAVE_ALLRTO_LIST_DEMO";
  // While in demo mode the save is refused with "Error", so the demo list is written only from the
  // registry's own states.
  if (bFlagDemoMode) {
    reply["result"] = "Error";
  } else {
    Json::Value list(Json::objectValue);
    CreateJsonAllRtoList(list);
    reply["result"] = WriteRtoListDemo(list) ? "OK" : "Error";
  }
  SendJsonValue(reply, id);
}
