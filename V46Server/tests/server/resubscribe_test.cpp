// Subscribing again on the same connection: every saved event of a subscribed object above
// the mark reaches the connection exactly once, whether it went out live or by replay.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

// Two objects: 7 (a door) and 27 (a smoke detector). Key 1 raises a fire on 27, key 2
// an intrusion on 7.
const char kObjects[] = R"({ "RtoList" : {
  "0" : { "RTO" : { "ID" : "7", "FriendlyName" : "Дверь" }, "RtoType" : { "ID" : "1" }, "RtoState" : {} },
  "1" : { "RTO" : { "ID" : "27", "FriendlyName" : "Дым" }, "RtoType" : { "ID" : "3" }, "RtoState" : {} } } }
)";
const char kEvents[] = R"(
{ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "1", "RTO" : { "ID" : "27" },
  "RtoState" : { "RtoStateId" : "770" }, "Event" : { "ID" : "770" }, "EventParametrs" : "" }
{ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "2", "RTO" : { "ID" : "7" },
  "RtoState" : { "RtoStateId" : "260" }, "Event" : { "ID" : "260" }, "EventParametrs" : "" }
)";

class ResubscribeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.WriteFile("Config/Demo/RtoDemoList.txt", kObjects);
    server.WriteFile("Config/Demo/EventsDemoList.txt", kEvents);
    ASSERT_TRUE(server.Start({"demo"}));
  }
  void TearDown() override { EXPECT_EQ(server.Stop(SIGTERM), 0); }

  void Open(TestClient& c) {
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(c.Login("op", "pw"));
  }
  static void Subscribe(TestClient& c, std::vector<std::string> ids, const char* mark) {
    Json::Value req(Json::objectValue);
    for (size_t i = 0; i < ids.size(); ++i) req["RtoList"][std::to_string(i)] = ids[i];
    req["LastEventMessageId"] = mark;
    c.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
  }
  static void Press(TestClient& c, const char* key) {
    Json::Value req(Json::objectValue);
    req["KBDCode"] = key;
    c.SendSignature("ID_DEMO_EVENT_SET", req);
  }
  // "object#number" of every event that arrived before the answer to a ping.
  static std::vector<std::string> Events(TestClient& c) {
    c.SendSignature("ID_PING");
    std::vector<std::string> got;
    for (Json::Value v = c.Read(); !v.isNull() && GetString(v, "Signature") != "ID_PING"; v = c.Read())
      if (GetString(v, "Signature") == "ID_RTO_EVENT")
        got.push_back(v["RTO"]["ID"].asString() + "#" + GetString(v, "EventCurrentId"));
    return got;
  }
  using List = std::vector<std::string>;
  ServerProcess server;
};

}  // namespace

TEST_F(ResubscribeTest, AddedObjectsGetWhatTheConnectionMissedAndNothingTwice) {
  TestClient keys, op;
  Open(keys);
  Open(op);
  Press(keys, "2");  // #2, the first event, on 7, before anyone listens
  Events(keys);
  Subscribe(op, {"7"}, "1");
  EXPECT_EQ(Events(op), List{"7#2"});  // the mark of a client that has seen no event
  Press(keys, "1");                    // #3, a fire on 27: op does not listen to 27
  Press(keys, "2");                    // #4 on 7: live to op
  Events(keys);
  EXPECT_EQ(Events(op), List{"7#4"});
  // Adding 27 with mark 1: the fire it missed, not the intrusions it already has.
  Subscribe(op, {"7", "27"}, "1");
  EXPECT_EQ(Events(op), List{"27#3"});
  Subscribe(op, {"27", "7"}, "1");
  EXPECT_EQ(Events(op), List{});
  // An older mark or a fresh connection do not change what this one already got.
  Subscribe(op, {"7", "27"}, "0");
  Press(keys, "2");  // #5 live
  Events(keys);
  EXPECT_EQ(Events(op), List{"7#5"});
  Subscribe(op, {"7", "27"}, "1");
  EXPECT_EQ(Events(op), List{});
  TestClient other;
  Open(other);
  Subscribe(other, {"27", "7"}, "1");
  EXPECT_EQ(Events(other), (List{"7#2", "27#3", "7#4", "7#5"}));  // oldest first
  Subscribe(other, {"7"}, "2");
  EXPECT_EQ(Events(other), List{});
}
