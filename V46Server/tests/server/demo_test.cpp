// Demo mode against the real server on a small fixture site.
#include <gtest/gtest.h>

#include <QFile>
#include <csignal>
#include <set>

#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;
using JsonFrame::Member;

namespace {

// Fixture object list of three objects, all with PARENT_BCP 101: a zone with id 1 and no TCO_ID,
// and two detectors with ids 2 and 3. The tests reach them both by id and by their position key
// "0" to "2".
const char kObjects[] = R"({
   "RtoList" : {
      "0" : { "RTO" : { "ID" : "1", "FriendlyName" : "Зона 1", "PARENT_BCP" : "101", "TCO_ID" : "",
                        "RtoStateId" : "0", "ReadyForRestore" : "0" },
              "RtoType" : { "ID" : "32", "Name" : "ZONE", "FriendlyName" : "Зона" },
              "RtoState" : { "RtoStateId" : "", "RtoStateType" : "", "Name" : "", "FriendlyName" : "" } },
      "1" : { "RTO" : { "ID" : "2", "FriendlyName" : "Зона 1 : Дым 1.1", "PARENT_BCP" : "101", "TCO_ID" : "101 1",
                        "RtoStateId" : "301", "ReadyForRestore" : "0" },
              "RtoType" : { "ID" : "3", "Name" : "FIRE", "FriendlyName" : "Пожарный" },
              "RtoState" : { "RtoStateId" : "769", "RtoStateType" : "0", "Name" : "", "FriendlyName" : "" } },
      "2" : { "RTO" : { "ID" : "3", "FriendlyName" : "Зона 1 : Дверь 1.2", "PARENT_BCP" : "101", "TCO_ID" : "101 2",
                        "RtoStateId" : "101", "ReadyForRestore" : "0" },
              "RtoType" : { "ID" : "1", "Name" : "ALARM", "FriendlyName" : "Охранный" },
              "RtoState" : { "RtoStateId" : "257", "RtoStateType" : "0", "Name" : "", "FriendlyName" : "" } }
   }
}
)";

// Fixture events file. Around its records it holds two comment headers (one with braces inside), a
// line of plain text and a record of an unknown signature. ListsComeFromTheDemoObjectList expects
// exactly the one key description, code "12", to come through. The demo events carry the codes
// "12&13&" (object 2) and "12" (object 3); the action record answers action 257.
const char kEvents[] = R"(/* Демо: здание { с фигурной скобкой в заголовке } */
/* второй заголовок */
{ "Signature" : "ID_KBD_DESCRIPTION", "KBDCode" : "12", "KbdDescription" : "Пожар и тревога" }
junk between records
{ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "12&13&", "RTO" : { "ID" : "2" },
  "RtoState" : { "RtoStateId" : "770" }, "Event" : { "ID" : "770" }, "EventParametrs" : "Ключ \"12\"" }
{ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "12", "RTO" : { "ID" : "3" },
  "RtoState" : { "RtoStateId" : "260" }, "Event" : { "ID" : "260" }, "EventParametrs" : "Operator3" }
{ "Signature" : "ID_SOMETHING_ELSE", "KBDCode" : "12" }
{ "Signature" : "ID_RTO_DEMOACTION", "Actions" : { "ID" : "257" },
  "RtoState" : { "RtoStateId" : "257" }, "Event" : { "ID" : "257" }, "EventParametrs" : "Оператор" }
)";

// Each test owns one server process. It calls StartWith first, talks to the server through
// TestClient connections, and TearDown stops it.
class DemoTest : public ::testing::Test {
 protected:
  // Writes the demo config files before Start, so they are in place when the server reads them. A
  // null objects array leaves the object list as it already is. A null events array deletes the
  // events file, which MissingOrBrokenFilesLeaveEmptyLists uses for the missing-file case.
  void StartWith(const QByteArray& objects, const QByteArray& events) {
    if (!objects.isNull()) server.WriteFile("Config/Demo/RtoDemoList.txt", objects);
    if (!events.isNull()) server.WriteFile("Config/Demo/EventsDemoList.txt", events);
    else QFile::remove(server.ConfigDir(true) + "/EventsDemoList.txt");  // missing
    // Root password "x" is the one LogLinesWrittenInTheCodeAreUtf8 logs in with. The user petrov
    // is the login KeysRaiseStatesAndNumberedEvents expects in place of the fixture's "Operator3".
    server.WriteFile("Config/Demo/Users.cfg", MakeUsersFile("x", {{"petrov", "p", 3}}));
    ASSERT_TRUE(server.Start({"demo"}));
  }
  // Every test ends by stopping the server with SIGTERM and expects exit code 0.
  void TearDown() override { EXPECT_EQ(server.Stop(SIGTERM), 0); }

  // A logged-in client subscribed to objects 2 and 3.
  void Subscribe(TestClient& c) {
    // Arbitrary credentials are used here, and the tests still expect pushed frames afterwards.
    // Mark "0" asks for no replay, as ActionsAcceptsAndReplay checks, so only live frames follow.
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(c.Login("anybody", "anything"));
    Json::Value req(Json::objectValue);
    req["RtoList"]["0"] = "2";
    req["RtoList"]["1"] = "3";
    req["LastEventMessageId"] = "0";
    // Sent without waiting for an answer; a later Drain's ping is answered only after this
    // subscription has been handled.
    c.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
  }
  void Press(TestClient& c, const char* key) {
    Json::Value req(Json::objectValue);
    req["KBDCode"] = key;
    c.SendSignature("ID_DEMO_EVENT_SET", req);
  }
  // Frames until a ping answer, which marks the end of what a request caused.
  std::vector<Json::Value> Drain(TestClient& c) {
    // The ping goes out after the request, so its answer follows whatever frames the request
    // pushed. A null read also ends the loop, so a lost ping returns what was read rather than
    // blocking.
    c.SendSignature("ID_PING");
    std::vector<Json::Value> got;
    for (Json::Value v = c.Read(); !v.isNull() && GetString(v, "Signature") != "ID_PING"; v = c.Read())
      got.push_back(v);
    return got;
  }
  ServerProcess server;
};

// Shorthand for the signature of a received frame.
std::string Sig(const Json::Value& v) { return GetString(v, "Signature"); }

}  // namespace

TEST_F(DemoTest, ListsComeFromTheDemoObjectList) {
  StartWith(kObjects, kEvents);
  TestClient c;
  ASSERT_TRUE(c.Connect());
  // No login is made on this connection; the list requests are answered anyway.
  const Json::Value all = c.Request("ID_GET_ALLRTO_LIST");
  ASSERT_EQ(all["RtoList"].size(), 3u);
  EXPECT_EQ(all["RtoList"]["1"]["RTO"]["FriendlyName"].asString(), "Зона 1 : Дым 1.1");
  const Json::Value ids = c.Request("ID_GET_ALL_ID_RTO_LIST");
  EXPECT_EQ(ids["ID"]["0"].asString(), "1");
  EXPECT_EQ(ids["ID"]["2"].asString(), "3");
  const Json::Value keys = c.Request("ID_KBD_DESCRIPTION");
  ASSERT_EQ(keys["KbdDescription"].size(), 1u);
  EXPECT_EQ(keys["KbdDescription"]["0"]["KBDCode"].asString(), "12");
  EXPECT_EQ(keys["KbdDescription"]["0"]["KbdDescription"].asString(), "Пожар и тревога");
  // In demo mode, saving the object list is answered with result "Error".
  const Json::Value save = c.Request("ID_SAVE_ALLRTO_LIST_DEMO");
  EXPECT_EQ(GetString(save, "result"), "Error");
}

TEST_F(DemoTest, KeysRaiseStatesAndNumberedEvents) {
  StartWith(kObjects, kEvents);
  TestClient c;
  Subscribe(c);
  // Key 12 matches "12&13&" (object 2) and "12" (object 3): two states, and twice the
  // event of the record whose code is exactly "12".
  Press(c, "12");
  // The order is: state of object 2; event on object 3 numbered 2; state of object 3; the same
  // event again numbered 3. Numbers are consecutive, so a second event shows that each match
  // raises one.
  std::vector<Json::Value> got = Drain(c);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(Sig(got[0]), "ID_RTO_STATE");
  EXPECT_EQ(got[0]["RTO"]["ID"].asString(), "2");
  EXPECT_EQ(got[0]["RtoState"]["RtoStateId"].asString(), "770");
  // Neither the name "B_FIRE" nor ReadyForRestore "1" is in the fixture record, so the server
  // fills them in for state 770.
  EXPECT_EQ(got[0]["RtoState"]["Name"].asString(), "B_FIRE");
  EXPECT_EQ(got[0]["ReadyForRestore"].asString(), "1");
  EXPECT_EQ(Sig(got[1]), "ID_RTO_EVENT");
  EXPECT_EQ(got[1]["RTO"]["ID"].asString(), "3");
  EXPECT_EQ(got[1]["Event"]["ID"].asString(), "260");
  EXPECT_EQ(got[1]["EventParametrs"].asString(), "petrov");  // "Operator3" resolved to the login
  EXPECT_EQ(got[1]["EventCurrentId"].asString(), "2");  // the first number
  // The time text sent with an event ends in a space.
  EXPECT_EQ(got[1]["Time"].asString().back(), ' ');
  EXPECT_EQ(Sig(got[2]), "ID_RTO_STATE");
  EXPECT_EQ(got[2]["RTO"]["ID"].asString(), "3");
  EXPECT_EQ(got[2]["RtoState"]["RtoStateId"].asString(), "260");
  EXPECT_EQ(got[3]["EventCurrentId"].asString(), "3");
  // Key 2 is contained in "12&13&" as "2&"; key 13 too; neither has a record of its own
  // code, so no event. Key 1 matches nothing.
  for (const char* key : {"2", "13"}) {
    Press(c, key);
    got = Drain(c);
    ASSERT_EQ(got.size(), 1u) << key;
    EXPECT_EQ(got[0]["RTO"]["ID"].asString(), "2") << key;
  }
  // "1" occurs in "12&13&" only as the start of "12&" and "13&", never as "1&", and it is not the
  // whole code "12". So no frame at all.
  Press(c, "1");
  EXPECT_TRUE(Drain(c).empty());
  // The stored state follows: the object list shows it.
  const Json::Value all = c.Request("ID_GET_ALLRTO_LIST");
  EXPECT_EQ(all["RtoList"]["2"]["RtoState"]["RtoStateId"].asString(), "260");
  EXPECT_EQ(all["RtoList"]["2"]["RtoState"]["Name"].asString(), "B_ALARM");
}

// An empty key is contained in every list of keys ("12&13&"): an empty, missing or
// non-text key presses nothing.
TEST_F(DemoTest, EmptyMissingOrNonTextKeyPressesNothing) {
  StartWith(kObjects, kEvents);
  TestClient c;
  Subscribe(c);
  // The three keys are an empty string, no KBDCode member at all, and the number 12. The number
  // must not match, although the text "12" would.
  for (const Json::Value& key : {Json::Value(""), Json::Value(), Json::Value(12)}) {
    Json::Value req(Json::objectValue);
    if (!key.isNull()) req["KBDCode"] = key;
    c.SendSignature("ID_DEMO_EVENT_SET", req);
    EXPECT_TRUE(Drain(c).empty()) << JsonFrame::StyledText(req);
  }
  // A valid key after the loop still raises one frame. This shows the empty drains were not caused
  // by a dead connection.
  Press(c, "13");
  EXPECT_EQ(Drain(c).size(), 1u);
}

// Log lines whose texts are written in the code (Russian ones here) reach the log file and
// the console as UTF-8.
TEST_F(DemoTest, LogLinesWrittenInTheCodeAreUtf8) {
  StartWith(kObjects, kEvents);
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("x"));
  Json::Value log(Json::objectValue);
  for (const auto& kv : {std::make_pair("OnOff", "1"), {"BcpProtocolOnOff", "0"}, {"Level", "0"},
                         {"RecordOnOff", "1"}, {"LogFileName", "utf.log"}})
    log[kv.first] = kv.second;
  // Turns logging on with recording to utf.log. From here the root connection also receives
  // ID_LOG_RECORD frames.
  root.SendSignature("ID_SET_LOG_STATUS", log);
  TestClient c;
  Subscribe(c);
  Press(c, "12");
  Drain(c);
  const std::string sent = "Передача события. ";
  std::string forwarded;
  // Keeps only the latest record's text. The loop stops once it holds the sent text or no further
  // record arrives, so both checks below look at the same record.
  for (Json::Value record = root.ReadUntil("ID_LOG_RECORD"); !record.isNull() && forwarded.find(sent) == std::string::npos;
       record = root.ReadUntil("ID_LOG_RECORD"))
    forwarded = GetString(record, "LogRecord");
  EXPECT_NE(forwarded.find(sent), std::string::npos) << forwarded;
  EXPECT_NE(forwarded.find("Пользователь :"), std::string::npos) << forwarded;
  // The log file under Log/Demo must hold the same bytes as the literal, compared through
  // fromStdString.
  EXPECT_TRUE(server.ReadFile("Log/Demo/utf.log").contains(QByteArray::fromStdString(sent)));
}

TEST_F(DemoTest, ActionsAcceptsAndReplay) {
  StartWith(kObjects, kEvents);
  TestClient c;
  Subscribe(c);
  Json::Value action(Json::objectValue);
  action["RTO"] = "3";
  action["ACTION_ID"] = "257";
  action["TAG_ID"] = "t1";
  // Action 257 on object 3 raises its state and then its event. The parameter "Оператор" comes
  // back as written, unlike "Operator3".
  c.SendSignature("ID_DO_ACTION", action);
  std::vector<Json::Value> got = Drain(c);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["RtoState"]["RtoStateId"].asString(), "257");
  EXPECT_EQ(got[1]["Event"]["ID"].asString(), "257");
  EXPECT_EQ(got[1]["EventParametrs"].asString(), "Оператор");
  // An action id with no record raises no frame.
  action["ACTION_ID"] = "999";  // no record: nothing at all
  c.SendSignature("ID_DO_ACTION", action);
  EXPECT_TRUE(Drain(c).empty());
  // An accept: event 7 with the demo item as "RTO", numbered and saved like every event, so
  // that a workstation away meanwhile learns of it.
  Json::Value accept(Json::objectValue);
  accept["RTO"] = "3";
  c.SendSignature("ID_EVENT_ACCEPT", accept);
  got = Drain(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["Event"]["ID"].asString(), "7");
  EXPECT_EQ(got[0]["RTO"]["ID"].asString(), "3");
  // The type id "1" is the one the object list gives object 3. This event is numbered 3, right
  // after the action's event, numbered 2.
  EXPECT_EQ(got[0]["RTO"]["RtoType"]["ID"].asString(), "1");
  EXPECT_EQ(got[0]["EventCurrentId"].asString(), "3");
  // A second client subscribing with mark 0 gets nothing replayed; with mark 1, the mark
  // of a client that has seen no event, every saved event.
  TestClient late;
  ASSERT_TRUE(late.Connect());
  ASSERT_TRUE(late.Login("x", "y"));
  Json::Value req(Json::objectValue);
  req["RtoList"]["0"] = "2";
  // An integer mark 0, where the other tests send text, also replays nothing.
  req["LastEventMessageId"] = 0;
  late.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
  EXPECT_TRUE(Drain(late).empty());
  // Both clients watch object 2 and both get its state. Only c watches object 3, so only c gets
  // the events numbered 4 and 5.
  Press(c, "12");  // events 4 and 5 on object 3, pushed live to the first client only
  Drain(c);
  EXPECT_EQ(Drain(late).size(), 1u);  // the state of object 2
  req["RtoList"]["0"] = "3";
  req["LastEventMessageId"] = "1";
  // Mark "1" replays every saved event on object 3, numbered 2 to 5: the action, the accept and
  // the two events from key 12.
  late.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
  got = Drain(late);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]["Event"]["ID"].asString(), "257");  // the action, the first event
  EXPECT_EQ(got[1]["Event"]["ID"].asString(), "7");    // the accept
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k]["EventCurrentId"].asString(), std::to_string(k + 2));
  // The same subscription again replays nothing, since those numbers were already sent to this
  // client.
  late.SendSignature("ID_SET_LIST_RTO_EVENTS", req);  // already sent: nothing again
  EXPECT_TRUE(Drain(late).empty());
}

TEST_F(DemoTest, MissingOrBrokenFilesLeaveEmptyLists) {
  // A broken object list and no events file. The lists come back without their member, and a key
  // press still leaves the connection answering the ping.
  StartWith(QByteArray("{ broken"), QByteArray());
  TestClient c;
  ASSERT_TRUE(c.Connect());
  EXPECT_TRUE(c.Request("ID_GET_ALLRTO_LIST")["RtoList"].isNull());
  EXPECT_TRUE(c.Request("ID_GET_ALL_ID_RTO_LIST")["ID"].isNull());
  EXPECT_TRUE(c.Request("ID_KBD_DESCRIPTION")["KbdDescription"].isNull());
  Press(c, "12");
  EXPECT_EQ(Sig(c.Request("ID_PING")), "ID_PING");
}

// Runs on the shipped site, with no fixture written. It subscribes to every object and presses
// every described key. Each key must raise a frame naming a listed object, and the states seen
// must cover the classes "0" to "3" exactly.
TEST(ShippedDemoSite, EveryKeyRaisesAStateOrEventOfAnExistingObject) {
  ServerProcess server;  // holds a copy of the shipped data, the demonstration site included
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient c;
  ASSERT_TRUE(c.Connect());
  const Json::Value all = c.Request("ID_GET_ALLRTO_LIST");
  ASSERT_TRUE(all["RtoList"].isObject());
  std::set<std::string> objects;
  Json::Value subscribe(Json::objectValue);
  // Lists are keyed by the position written as text, so each index i is looked up as
  // std::to_string(i).
  for (unsigned i = 0; i < all["RtoList"].size(); ++i) {
    const std::string id = all["RtoList"][std::to_string(i)]["RTO"]["ID"].asString();
    objects.insert(id);
    subscribe["RtoList"][std::to_string(i)] = id;
  }
  EXPECT_GE(objects.size(), 30u);
  subscribe["LastEventMessageId"] = "0";
  c.SendSignature("ID_SET_LIST_RTO_EVENTS", subscribe);
  const Json::Value keys = c.Request("ID_KBD_DESCRIPTION")["KbdDescription"];
  ASSERT_TRUE(keys.isObject());
  EXPECT_GE(keys.size(), 10u);
  std::set<std::string> classes;
  for (unsigned i = 0; i < keys.size(); ++i) {
    const std::string key = keys[std::to_string(i)]["KBDCode"].asString();
    Json::Value press(Json::objectValue);
    press["KBDCode"] = key;
    c.SendSignature("ID_DEMO_EVENT_SET", press);
    c.SendSignature("ID_PING");
    int raised = 0;
    // This loop is Drain inlined, counting frames and checking each one as it arrives.
    for (Json::Value v = c.Read(); !v.isNull() && GetString(v, "Signature") != "ID_PING"; v = c.Read()) {
      ++raised;
      EXPECT_TRUE(objects.count(v["RTO"]["ID"].asString())) << "key " << key;
      if (GetString(v, "Signature") == "ID_RTO_STATE") classes.insert(v["RtoState"]["RtoStateType"].asString());
    }
    EXPECT_GT(raised, 0) << "key " << key;
  }
  EXPECT_EQ(classes, (std::set<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
