// A request larger than the server reads (more values than a frame may hold, nested too
// deep, too long before a login) is not read, but it is not passed over in silence either:
// the log names it, and a request that has an answer is answered with a refusal.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "eventwait.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

// The request `signature` with the members of `extra` and a list of `values` ids.
Json::Value Large(const char* signature, size_t values, const Json::Value& extra = Json::Value()) {
  Json::Value request = extra.isObject() ? extra : Json::Value(Json::objectValue);
  request["Signature"] = signature;
  for (size_t i = 0; i < values; ++i) request["RtoList"][std::to_string(i)] = std::to_string(i + 1);
  return request;
}

Json::Value Tag(const char* tag) {
  Json::Value v(Json::objectValue);
  v["TAG_ID"] = tag;
  v["RTO"] = "1";
  v["ACTION_ID"] = "257";
  return v;
}

}  // namespace

TEST(LargeRequests, ARequestTooLargeToReadIsLoggedAndAnsweredWithARefusal) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 5}}));
  server.WriteFile("Config/ServerConfig.cfg",
                   "{\n\"LoggerConfig\": {\"OnOff\": \"0\", \"BcpProtocolOnOff\": \"0\", \"Level\": \"2\","
                   " \"RecordOnOff\": \"1\", \"LogFileName\": \"Log.txt\"}\n}\n");
  ASSERT_TRUE(server.Start());
  const struct {
    const char* what;
    bool loggedIn;
    Json::Value request;
    const char* answer;  // the refusal's Signature; null: a request without an answer
    std::function<void(const Json::Value&)> check;
  } cases[] = {
      {"70,000 object ids asked for", true, Large("ID_GET_RTO_SUBLIST", 70000), "ID_GET_RTO_SUBLIST",
       [](const Json::Value& r) {
         EXPECT_EQ(GetString(r, "result"), "Error");
         EXPECT_FALSE(r.isMember("RtoList"));
       }},
      {"an action with its tag", true, Large("ID_DO_ACTION", 70000, Tag("77")), "ID_DO_ACTION_RESULT",
       [](const Json::Value& r) {
         EXPECT_EQ(GetString(r, "TAG_ID"), "77");
         EXPECT_EQ(GetString(r, "result"), "Error");
       }},
      {"a login before the login", false, Large("ID_AUTHORIZATION", 5000), "ID_AUTHORIZATION",
       [](const Json::Value& r) { EXPECT_EQ(GetString(r, "result"), "ERROR"); }},
      {"a console's request from an operator", true, Large("ID_GET_USERS_LIST", 70000), "ID_AUTHORIZATION_FAULT",
       nullptr},
      {"a subscription", true, Large("ID_SET_LIST_RTO_EVENTS", 70000), nullptr, nullptr},
      {"a subscription before the login", false, Large("ID_SET_LIST_RTO_EVENTS", 5000), "ID_AUTHORIZATION_FAULT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestClient client;
    ASSERT_TRUE(client.Connect());
    if (c.loggedIn) {
      ASSERT_TRUE(client.Login("op", "pw"));
    }
    ASSERT_TRUE(client.Send(c.request));
    client.SendSignature("ID_CHECK_DEMO");  // answered behind it
    const Json::Value first = client.Read(20000);
    if (c.answer) {
      EXPECT_EQ(GetString(first, "Signature"), c.answer) << JsonFrame::StyledText(first);
      if (c.check) c.check(first);
      EXPECT_EQ(GetString(client.Read(5000), "Signature"), "ID_CHECK_DEMO");
    } else {
      EXPECT_EQ(GetString(first, "Signature"), "ID_CHECK_DEMO") << "no answer to it";
    }
    const std::string logged = "request " + GetString(c.request, "Signature") + " not read";
    EXPECT_TRUE(WaitUntil([&] { return server.ReadFile("Log/Log.txt").contains(logged.c_str()); }, 5000)) << logged;
  }
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
