// The demo site: the object list, keys, scripted events and action answers come from two
// files in the demo configuration directory instead of controllers.
#include <QDebug>
#include <QFile>
#include <QDate>
#include <QTime>
#include <cstdio>

#include "codemaps.h"
#include "demoreader.h"
#include "filereplace.h"
#include "global_def.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// Reads any JSON value as a long through ValueToLong and drops its ok flag, so a value that cannot
// be converted yields whatever ValueToLong gives on failure.
long Number(const Json::Value& v) {
  bool ok = false;
  return CMainThread::ValueToLong(v, ok);
}

// Reads a file whole. A file that cannot be opened is logged and yields an empty array, so
// ReadRtoDemoList skips parsing the object list.
QByteArray ReadWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qDebug() << "Open Error " << path;
    return QByteArray();
  }
  return f.readAll();
}

// Builds the state object stored with a demo object. ID and Type are written as decimal text. Each
// name ends at its first NUL, or at the full array size when there is none, so the text never runs
// past the fixed field.
Json::Value StateObject(const RTOStateDataStruct32& state) {
  Json::Value s(Json::objectValue);
  s["RtoStateId"] = std::to_string(state.ID);
  s["RtoStateType"] = std::to_string(state.Type);
  s["Name"] = std::string(state.Name, strnlen(state.Name, sizeof state.Name));
  s["FriendlyName"] = std::string(state.FriendlyName, strnlen(state.FriendlyName, sizeof state.FriendlyName));
  return s;
}

// The record's code is read as a number and cut to 16 bits before it goes through the code map, so
// 70000 is looked up as 4464. The state is taken by dereferencing the pointer that GetRtoState
// returns.
const RTOStateDataStruct32& StateOfControllerCode(const Json::Value& code) {
  return *BcpCodeMaps::GetRtoState(BcpCodeMaps::CompileToRtoStatus(static_cast<uint16_t>(Number(code))));
}

}  // namespace

// The object list is replaced only when RtoDemoList.txt parses as a JSON object. A missing, empty
// or unparsable file keeps the list held before.
void CMainThread::ReadRtoDemoList() {
  const QByteArray objects = ReadWhole(ConfigDemoPathName + "/RtoDemoList.txt");
  if (!objects.isEmpty()) {
    Json::Value parsed;
    if (JsonFrame::Parse(objects.constData(), objects.constData() + objects.size(), parsed) && parsed.isObject())
      demoRtoList = parsed;
    else
      qDebug() << "error parsing  DemoRtoList";
  }
  // Each event record goes to one of three lists by its Signature: keyed events, action answers or
  // keyboard descriptions. Records with any other Signature are not kept.
  const QByteArray events = ReadWhole(ConfigDemoPathName + "/EventsDemoList.txt");
  for (const Json::Value& record : ReadDemoRecords(events)) {
    const std::string sig = GetString(record, "Signature");
    if (sig == "ID_RTO_DEMOEVENT") JsonFrame::AppendEntry(demoEventsList, record);
    else if (sig == "ID_RTO_DEMOACTION") JsonFrame::AppendEntry(demoActionsList, record);
    else if (sig == "ID_KBD_DESCRIPTION") JsonFrame::AppendEntry(demoKbdDescriptionsList, record);
  }
  LOG_INFO() << "Demo files: " << Member(demoRtoList, "RtoList").size() << " objects, " << demoEventsList.size()
             << " key records, " << demoActionsList.size() << " action records";
}

// DispatchMessage calls this only in demo mode, for Signatures the request table does not hold.
// Other Signatures get no reply.
void CMainThread::checkDemoCommand(const Json::Value& request, int id) {
  const std::string sig = GetString(request, "Signature");
  if (sig == "ID_DEMO_EVENT_SET") {
    // An empty (or missing) key would match every record that lists several keys.
    const std::string key = GetString(request, "KBDCode");
    if (!key.empty()) CreateDemoRtoState(key, id);
  } else if (sig == "ID_KBD_DESCRIPTION") {
    Json::Value reply(Json::objectValue);
    reply["Signature"] = "ID_KBD_DESCRIPTION";
    // With no descriptions loaded, KbdDescription is sent as null rather than as an empty object.
    reply["KbdDescription"] = demoKbdDescriptionsList.empty() ? Json::Value() : demoKbdDescriptionsList;
    SendJsonValue(reply, id);
  }
}

// The entry matches when its RTO.ID text equals idValue's text. A non-string idValue is compared
// as an empty string. On a miss, item is left as the caller set it. The pointer refers into
// demoRtoList and stays valid only while that list is not rebuilt.
bool CMainThread::SearchInDemoRtoList(const Json::Value& idValue, Json::Value*& item) {
  Json::Value& list = demoRtoList["RtoList"];
  if (!list.isObject()) return false;
  const std::string wanted = idValue.isString() ? idValue.asString() : std::string();
  item = JsonFrame::FindEntry(list, [&](const Json::Value& candidate) {
    const Json::Value& rtoId = Member(Member(candidate, "RTO"), "ID");
    return rtoId.isString() && rtoId.asString() == wanted;
  });
  return item != nullptr;
}

// A record's KBDCode holds the key when it equals the key or contains the key followed by '&'. For
// key "5", the codes "5" and "3&5&" match, while "3&5" does not. Every matching record whose
// object is in the list pushes its state, stores it and raises an event.
void CMainThread::CreateDemoRtoState(const std::string& key, int id) {
  const std::string keyAmp = key + "&";
  JsonFrame::ForEachEntry(demoEventsList, [&](const Json::Value& record) {
    const std::string codes = GetString(record, "KBDCode");
    // keyAmp is built once, outside the loop, so each record only needs a substring search.
    if (codes.find(keyAmp) == std::string::npos && codes != key) return;
    const Json::Value& rtoId = Member(Member(record, "RTO"), "ID");
    Json::Value* item = nullptr;
    if (!SearchInDemoRtoList(rtoId, item)) return;
    const RTOStateDataStruct32& state = StateOfControllerCode(Member(Member(record, "RtoState"), "RtoStateId"));
    SendRtoStateToClient(Number(rtoId), GetString(Member(*item, "RTO"), "FriendlyName"), true, state, id);
    SetNewRtoState(*item, record);
    // SetDemoEvent looks up its record by an exact KBDCode match, so the event raised may come
    // from a different record than the one just applied.
    SetDemoEvent(key);
  });
}

void CMainThread::SetNewRtoState(const Json::Value& item, const Json::Value& record) {
  Json::Value* stored = nullptr;
  // The stored entry is found again by ID because item is only read here. The writes go to the
  // mutable entry inside demoRtoList.
  if (!SearchInDemoRtoList(Member(Member(item, "RTO"), "ID"), stored)) return;
  const Json::Value& newId = Member(Member(record, "RtoState"), "RtoStateId");
  qDebug().noquote() << "-Old state - " << QString::fromStdString(JsonFrame::StyledText(Member(*stored, "RtoState")));
  qDebug().noquote() << "-need set to state - " << QString::fromStdString(JsonFrame::StyledText(newId));
  // The stored state is the one the clients were told (the code through the code map), so
  // the object lists report what the pushed states said, in both of its forms.
  const RTOStateDataStruct32& state = StateOfControllerCode(newId);
  // State ID 26, for example, is stored as "26" under RtoState and as "1a" under RTO.RtoStateId.
  Json::Value s = StateObject(state);
  (*stored)["RtoState"] = s;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(state.ID));
  (*stored)["RTO"]["RtoStateId"] = hex;
  qDebug().noquote() << "-New state - " << QString::fromStdString(JsonFrame::StyledText(s));
}

// Only the first record whose KBDCode equals the key exactly is used. A key found only inside '&'
// lists raises no event.
void CMainThread::SetDemoEvent(const std::string& key) {
  const Json::Value* record =
      JsonFrame::FindEntry(demoEventsList, [&](const Json::Value& r) { return GetString(r, "KBDCode") == key; });
  if (!record) return;
  // CreateJsonDemoEvent hands over a heap object, or nullptr. It is freed here once the road has
  // been given it.
  if (Json::Value* message = CreateJsonDemoEvent(*record)) {
    mEventRoad.PushDemoEvent(*message);
    delete message;
  }
}

// Returns a new heap message that the caller must delete. Returns nullptr when the record's object
// is not in the demo list or has an empty FriendlyName. The Date is day.month.year and the Time is
// hh:mm:ss followed by a space.
Json::Value* CMainThread::CreateJsonDemoEvent(const Json::Value& record) {
  Json::Value* item = nullptr;
  if (!SearchInDemoRtoList(Member(Member(record, "RTO"), "ID"), item)) return nullptr;
  const Json::Value& rto = Member(*item, "RTO");
  if (GetString(rto, "FriendlyName").empty()) return nullptr;
  const QDate date = QDate::currentDate();
  const QTime time = QTime::currentTime();
  char dateText[32], timeText[32];
  std::snprintf(dateText, sizeof dateText, "%02d.%02d.%d", date.day(), date.month(), date.year());
  std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d ", time.hour(), time.minute(), time.second());
  // The record's event code is compiled through the code map, and that compiled ID is what the
  // message carries. Its description is dereferenced without a null check.
  const uint16_t eventId =
      BcpCodeMaps::CompileToRtoEvent(static_cast<uint16_t>(Number(Member(Member(record, "Event"), "ID"))));
  const RTOEventDataStruct* event = BcpCodeMaps::GetRtoEventDescription(eventId);
  auto* message = new Json::Value(Json::objectValue);
  Json::Value& m = *message;
  m["Signature"] = "ID_RTO_EVENT";
  m["Date"] = dateText;
  m["Time"] = timeText;
  m["Event"]["ID"] = std::to_string(eventId);
  m["Event"]["Type"] = std::to_string(event->Type);
  m["Event"]["FriendlyName"] = event->FriendlyName ? event->FriendlyName : "";
  m["RTO"]["ID"] = Member(rto, "ID");
  m["RTO"]["FriendlyName"] = Member(rto, "FriendlyName");
  m["EventParametrs"] = GetString(record, "EventParametrs");
  // The event is also printed to stdout and flushed, so it shows even when stdout is buffered.
  std::printf("created Event = -----  %s", JsonFrame::StyledText(m).c_str());
  std::fflush(stdout);
  return message;
}

// The action's Actions.ID is compared with ACTION_ID as a JSON value, so the text "3" does not
// match the integer 3. Both the action and the object named by the request must exist, or nothing
// is sent.
void CMainThread::DoDemoRtoAction(const Json::Value& request, int id) {
  const Json::Value& actionId = Member(request, "ACTION_ID");
  const Json::Value* action = JsonFrame::FindEntry(
      demoActionsList, [&](const Json::Value& a) { return Member(Member(a, "Actions"), "ID") == actionId; });
  if (!action) return;
  Json::Value* item = nullptr;
  if (!SearchInDemoRtoList(Member(request, "RTO"), item)) return;
  const Json::Value& rto = Member(*item, "RTO");
  const RTOStateDataStruct32& state = StateOfControllerCode(Member(Member(*action, "RtoState"), "RtoStateId"));
  SendRtoStateToClient(Number(Member(rto, "ID")), GetString(rto, "FriendlyName"), true, state, id);
  SetNewRtoState(*item, *action);
  // The event record carries the object's ID and name, so that CreateJsonDemoEvent finds the
  // object again. It also carries the action's Event and parameters, which fill in the message.
  Json::Value record(Json::objectValue);
  record["RTO"]["ID"] = Member(rto, "ID");
  record["RTO"]["FriendlyName"] = Member(rto, "FriendlyName");
  for (const char* key : {"Event", "RtoState", "EventParametrs", "Signature", "VERSION"})
    record[key] = Member(*action, key);
  Json::Value* message = CreateJsonDemoEvent(record);
  if (message) {
    mEventRoad.PushDemoEvent(*message);
    delete message;
  }
}

// Returns false when the directory cannot be made or the write fails. The file goes under
// DEF_ROOT_DIR, not under the demo configuration directory that ReadRtoDemoList reads.
bool CMainThread::WriteRtoListDemo(const Json::Value& list) {
  if (!MakeServerDir(DEF_ROOT_DIR)) return false;
  const std::string text = JsonFrame::StyledText(list);
  return WriteFileAtomic(DEF_ROOT_DIR + "/RtoDemoList.txt", QByteArray(text.data(), static_cast<int>(text.size())));
}
