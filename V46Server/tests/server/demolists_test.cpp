// On the demo site, the object lists report the state the demo keys set last, as the pushed
// states told the clients, so a client that loads or reloads its objects during a demo
// alarm sees the alarm.
#include <gtest/gtest.h>

#include <csignal>

#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr const char* kWindow22 = "7";  // "Окно 2.2" of the shipped site, armed (257) at start

class DemoListsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(server.Stop(SIGTERM), 0); }

  void Press(const char* key) {
    Json::Value press(Json::objectValue);
    press["KBDCode"] = key;
    client.SendSignature("ID_DEMO_EVENT_SET", press);
    client.Request("ID_PING");  // handled once its ping comes back
  }
  Json::Value SublistItem(const char* id) {
    Json::Value request(Json::objectValue);
    request["RtoList"]["0"] = id;
    return client.Request("ID_GET_RTO_SUBLIST", request)["RtoList"]["0"];
  }
  Json::Value FullListItem(const char* id) {
    const Json::Value list = client.Request("ID_GET_ALLRTO_LIST")["RtoList"];
    for (unsigned i = 0; list.isObject() && i < list.size(); ++i)
      if (list[std::to_string(i)]["RTO"]["ID"].asString() == id) return list[std::to_string(i)];
    return Json::Value();
  }
  // The state of the object as both lists report it: id, class, keyword, and the id in
  // hexadecimal of "RTO".
  void ExpectListed(const char* id, const char* stateId, const char* stateClass, const char* name, const char* hex) {
    for (const Json::Value& item : {SublistItem(id), FullListItem(id)}) {
      EXPECT_EQ(GetString(item["RtoState"], "RtoStateId"), stateId);
      EXPECT_EQ(GetString(item["RtoState"], "RtoStateType"), stateClass);
      EXPECT_EQ(GetString(item["RtoState"], "Name"), name);
      EXPECT_EQ(GetString(item["RTO"], "RtoStateId"), hex);
    }
  }

  ServerProcess server;  // a copy of the shipped data, the demonstration site included
  TestClient client;
};

TEST_F(DemoListsTest, ListsFollowTheKeys) {
  ASSERT_TRUE(server.Start({"demo"}));
  ASSERT_TRUE(client.Connect());
  ExpectListed(kWindow22, "257", "0", "ARM", "101");
  Press("1");  // intrusion at "Окно 2.2"
  ExpectListed(kWindow22, "260", "2", "B_ALARM", "104");
  Press("2");  // restored, armed again
  ExpectListed(kWindow22, "257", "0", "ARM", "101");
}

// A key whose controller code is not itself an object state id: the lists report the
// state the code map gave the pushed state, not the code read as a state id.
TEST_F(DemoListsTest, ListsReportThePushedStateOfAControllerCode) {
  server.WriteFile("Config/Demo/EventsDemoList.txt", R"({ "Signature" : "ID_RTO_DEMOEVENT", "KBDCode" : "77",
      "RTO" : { "ID" : "7" }, "RtoState" : { "RtoStateId" : "33540" }, "Event" : { "ID" : "33540" },
      "EventParametrs" : "" })");
  ASSERT_TRUE(server.Start({"demo"}));
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(client.Login("oper", "any"));
  Json::Value subscribe(Json::objectValue);
  subscribe["RtoList"]["0"] = kWindow22;
  subscribe["LastEventMessageId"] = "0";
  client.SendSignature("ID_SET_LIST_RTO_EVENTS", subscribe);
  Press("77");
  const Json::Value pushed = client.ReadUntil("ID_RTO_STATE");
  ASSERT_EQ(GetString(pushed["RtoState"], "RtoStateId"), "2");  // 0x8304 is a fault
  ExpectListed(kWindow22, "2", GetString(pushed["RtoState"], "RtoStateType").c_str(),
               GetString(pushed["RtoState"], "Name").c_str(), "2");
}

}  // namespace
