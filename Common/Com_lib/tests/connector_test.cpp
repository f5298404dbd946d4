// The connector against an in-process server: requests as sent, signals per reply and
// push, framing, the login exchange and its ways out, hostile messages.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QSignalSpy>

#include "jsonframe.h"
#include "rtoaction.h"
#include "rtoobject.h"
#include "scriptedserver.h"
#include "serverconnector.h"
#include "testsupport.h"

namespace {

// Parses JSON text through JsonFrame::Parse. A failure is a non-fatal test failure that prints the
// text, and the value is returned either way so the calling test goes on.
Json::Value Parsed(const char* text) {
  Json::Value v;
  EXPECT_TRUE(JsonFrame::Parse(text, v)) << text;
  return v;
}

// Wire bytes of a message given as JSON text, so a test can join several frames into one stream
// and feed or send it at once.
QByteArray FrameText(const char* text) { return ScriptedServer::Frame(Parsed(text)); }

// The server's answer to a login request: "OK" for acceptance, "ERROR" for refusal.
QByteArray LoginReply(bool ok) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_AUTHORIZATION";
  reply["result"] = ok ? "OK" : "ERROR";
  return ScriptedServer::Frame(reply);
}

// Each test gets a fresh scripted server, prompt recorder and connector. Tests that replace the
// login handler must call OnLogin before they connect.
class ConnectorTest : public ::testing::Test, public WithApp {
 protected:
  // Installs the default accepting handler; a test's own OnLogin call later overwrites it.
  ConnectorTest() { OnLogin([this] { server.SendBytes(LoginReply(true)); }); }
  // What the server does with each login request; by default it answers "OK".
  void OnLogin(std::function<void()> act) {
    // Both handler arguments are ignored. The action is captured by value, so it outlives the
    // OnLogin call.
    server.On("ID_AUTHORIZATION", [act](int, const Json::Value&) { act(); });
  }
  void SetUp() override {
    // Every test that does not set its own timeout waits at most 3000 ms for a login reply.
    connector.SetPrompts(&prompts);
    connector.SetLoginTimeout(3000);
  }
  // Only objects still in the connector's list are deleted here. Tests that took or copied objects
  // out of the list delete those themselves.
  void TearDown() override { qDeleteAll(connector.GetRTOList()); }

  // A failed ASSERT here returns only from this helper, not from the test. The false third
  // argument is the connect form that shows the wait prompt, as the refused-connection tests show.
  void ConnectAndLogin() {
    ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(connector.Authorization("oper", "pw"));
    server.ClearRequests();
  }

  // Requests whose replies the tests then feed (without a socket nothing is sent).
  void Ask(int fullLists, int idLists, int sublists, int actionLists) {
    // Each count admits that many replies of the kind later fed. For example, Ask(0, 0, 2, 0) lets
    // in two sublist replies and nothing else. The id list's contents don't matter, because the
    // fed reply decides what is read.
    for (int i = 0; i < fullLists; ++i) connector.SendRequest(ServerConnector::kGetAllRtoList, "", 0);
    for (int i = 0; i < idLists; ++i) connector.SendRequest(ServerConnector::kGetAllIdRtoList, "", 0);
    QList<int> ids{1};
    for (int i = 0; i < sublists; ++i) connector.SendRTOGetSublist(&ids);
    for (int i = 0; i < actionLists; ++i) connector.SendRequest(ServerConnector::kGetRtoActionList, "1", 0);
  }
  // Bypasses the socket and hands the bytes straight to the connector's frame reader.
  void Feed(const QByteArray& bytes) { connector.FeedData(bytes.constData(), bytes.size()); }

  ScriptedServer server;
  RecordingPrompts prompts;
  ServerConnector connector;
};

// Every request form is compared with the frame the server received. The two do-action cases show
// TAG_ID counting up per call, 1 then 2.
TEST_F(ConnectorTest, EachRequestAsSent) {
  ConnectAndLogin();
  QList<int> ids{3, 40};
  struct Case {
    std::function<void()> send;
    const char* expected;  // null: nothing is sent
  } cases[] = {
      {[&] { connector.SendRequest(ServerConnector::kGetAllRtoList, "", 0); }, R"({"Signature":"ID_GET_ALLRTO_LIST","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kGetRtoActionList, "32", 0); },
       R"({"Signature":"ID_GET_RTO_ACTIONLIST","RtoType":"32","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kDoAction, "12", 7); },
       R"({"Signature":"ID_DO_ACTION","RTO":"12","ACTION_ID":"7","TAG_ID":"1","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kDoAction, "13", 8); },
       R"({"Signature":"ID_DO_ACTION","RTO":"13","ACTION_ID":"8","TAG_ID":"2","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kEventAccept, "12", 0); }, R"({"Signature":"ID_EVENT_ACCEPT","RTO":"12","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kBye, "", 0); }, R"({"Signature":"ID_BYE","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kPing, "", 0); }, R"({"Signature":"ID_PING","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::kGetAllIdRtoList, "", 0); }, R"({"Signature":"ID_GET_ALL_ID_RTO_LIST","VERSION":"1"})"},
      {[&] { connector.SendRequest(ServerConnector::RequestCode(5), "x", 1); }, nullptr},  // codes of no request
      {[&] { connector.SendRequest(ServerConnector::RequestCode(99), "x", 1); }, nullptr},
      {[&] { connector.SendUsingRTO(&ids); },
       R"({"Signature":"ID_SET_LIST_RTO_EVENTS","LastEventMessageId":"1","RtoList":{"0":"3","1":"40"},"VERSION":"1"})"},
      {[&] { connector.SendRTOGetSublist(&ids); },
       R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":"3","1":"40"},"VERSION":"1"})"},
  };
  // Requests are cleared per case, so index 0 is always the first thing this case sent.
  for (const Case& c : cases) {
    server.ClearRequests();
    // A case that sends nothing cannot be waited for on its own, which is why the ping follows it.
    c.send();
    connector.SendRequest(ServerConnector::kPing, "", 0);  // a ping marks the end of what the case sent
    ASSERT_TRUE(server.WaitForRequests(1));
    // Two frames for a case that sends something (its request and the ping). One frame, the ping
    // alone, when it sends nothing.
    ASSERT_TRUE(server.WaitForRequests(c.expected ? 2 : 1));
    if (!c.expected) {
      EXPECT_EQ(JsonFrame::GetString(server.Requests()[0].message, "Signature"), "ID_PING");
      continue;
    }
    // Parsed values are compared, so key order and spacing don't matter here. The raw checks below
    // pin the exact layout.
    EXPECT_EQ(server.Requests()[0].message, Parsed(c.expected)) << c.expected;
    // The styled form: an object on lines of its own, three-blank indentation, end mark.
    const QByteArray& raw = server.Requests()[0].raw;
    EXPECT_TRUE(raw.startsWith("{\n   \"")) << raw.constData();
    // The closing brace, a line feed, then the two-byte end mark.
    EXPECT_TRUE(raw.endsWith("}\n\xF8\xEF"));
  }
}

// The third argument is true here, so the connect shows no wait prompt and only the login's prompt
// is recorded.
TEST_F(ConnectorTest, LoginRequestCarriesUtf8AndTheEchoHidesThePassword) {
  QStringList echoed;
  {
    MessageCapture capture;
    ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
    ASSERT_TRUE(connector.Authorization("Оператор", "тайна-s3cret"));
    // The captured lines are copied inside the block, so the capture holds only the connect and
    // login echoes.
    echoed = capture.Lines();
  }
  ASSERT_GE(server.Requests().size(), 1);
  // Cyrillic login and password must survive the round trip unchanged.
  EXPECT_EQ(server.Requests()[0].message, Parsed(R"({"Signature":"ID_AUTHORIZATION","Login":"Оператор",
                                        "Password":"тайна-s3cret","VERSION":"1"})"));
  EXPECT_TRUE(server.Requests()[0].raw.contains("Оператор"));  // UTF-8, not escaped
  // The echo names the request but holds no part of the password.
  ASSERT_FALSE(echoed.filter("ID_AUTHORIZATION").isEmpty());
  EXPECT_TRUE(echoed.filter("s3cret").isEmpty());
  // Exactly one wait prompt, the login check, is recorded, and it has been closed again by the
  // time Authorization returns.
  EXPECT_EQ(prompts.waits, QStringList{"Проверка логина и пароля. "});
  EXPECT_FALSE(prompts.open);
}

// What the dispatcher makes of each reply and push.
TEST_F(ConnectorTest, RepliesAndPushesBecomeSignalsAndObjects) {
  QSignalSpy data(&connector, &ServerConnector::dataRead);
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  QSignalSpy events(&connector, &ServerConnector::eventRecieved);
  const QByteArray stream =
      FrameText(R"({"Signature":"ID_GET_ALL_ID_RTO_LIST","ID":{"0":"5","1":"9","2":"x"}})") +
      FrameText(R"({"Signature":"ID_GET_ALLRTO_LIST","RtoList":{"0":{
          "RTO":{"ID":"5","FriendlyName":"Зона 1","PARENT_BCP":"101","TCO_ID":"7","RtoStateId":"1A"},
          "RtoType":{"ID":"32","Name":"ZONE","FriendlyName":"Зона"},
          "RtoState":{"RtoStateId":"1283","RtoStateType":"2","FriendlyName":"Тревога","Name":"B_ALARM"}}}})") +
      FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"6"}}}})") +
      FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"7"}},"1":{"RTO":{"ID":"8"}}}})") +
      FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"5"},"RtoState":{"RtoStateId":"260",
                    "Name":"B_ALARM","FriendlyName":"Тревога","RtoStateType":"2"}})") +
      FrameText(R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":"5","FriendlyName":"Зона 1"},
                    "Event":{"ID":"770","Type":"3","FriendlyName":"Пожар"},"Date":"01.02.26","Time":"10:11:12 ",
                    "EventParametrs":"Ключ 3","EventCurrentId":"41"})") +
      FrameText(R"({"Signature":"ID_GET_RTO_ACTIONLIST","RtoType":{"ID":"1"},
                    "ACTIONS":{"0":{"ID":"257","FriendlyName":"Взять"},"1":{"ID":"258","FriendlyName":"Снять"}}})") +
      FrameText(R"({"Signature":"ID_GET_RTO_ACTIONLIST","RtoType":{"ID":"1"},
                    "ACTIONS":{"0":{"ID":"259","FriendlyName":"Сброс"}}})") +
      FrameText(R"({"Signature":"ID_DO_ACTION_RESULT","TAG_ID":"1","result":"OK"})") +
      FrameText(R"({"Signature":"ID_UNKNOWN"})");
  // One ask per reply in the stream: one full list, one id list, two sublists and two action
  // lists. Pushes, the action result and the unknown signature need no ask.
  Ask(1, 1, 2, 2);
  connector.FeedData(stream.constData(), stream.size());

  // Five dataRead signals: id list, full list, two sublists, action result. State and event
  // pushes, action lists and the unknown signature emit none.
  ASSERT_EQ(data.size(), 5);
  const int codes[] = {ServerConnector::kAllIdListRead, ServerConnector::kAllRtoListRead,
                       ServerConnector::kRtoSublistRead, ServerConnector::kRtoSublistRead,
                       ServerConnector::kActionResultRead};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i][0].toInt(), codes[i]);
  EXPECT_EQ(data[4][1].toString(), "OK");
  // The non-numeric "x" becomes 0 rather than being skipped.
  EXPECT_EQ(*connector.GetRTOIDList(), (QList<int>{5, 9, 0}));

  const QList<RTOObject*> objects = connector.GetRTOList();
  // One object from the full list plus one and two from the sublists gives 4.
  ASSERT_EQ(objects.size(), 4);  // the full list, then both sublists in arrival order
  const RTOObject* zone = objects[0];
  EXPECT_EQ(zone->m_ID, 5);
  EXPECT_EQ(zone->name, "Зона 1");
  // hwNumber comes from PARENT_BCP, and m_type from RtoType.ID.
  EXPECT_EQ(zone->hwNumber, "101");
  EXPECT_EQ(zone->m_type, 32);
  EXPECT_EQ(zone->m_drawType, "ZONE");
  EXPECT_EQ(zone->type, "Зона");
  // The state id is read from RtoState.RtoStateId (1283), not from the RTO's own "1A".
  EXPECT_EQ(zone->m_stateID, 1283);
  EXPECT_EQ(zone->stateType, 2);
  EXPECT_EQ(zone->stateFName, "Тревога");
  EXPECT_EQ(zone->stateName, "B_ALARM");
  EXPECT_EQ(objects[3]->m_ID, 8);
  // An entry that gives only an ID yields an object with an empty name.
  EXPECT_EQ(objects[3]->name, "");

  ASSERT_EQ(states.size(), 1);
  // Fields in order: object id 5, state id 260, blink code 2 (from the name "B_ALARM"), name,
  // friendly name, state type 2.
  EXPECT_EQ(states[0], (QList<QVariant>{5, 260, 2, "B_ALARM", "Тревога", 2}));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(EventFields(events, 0), (QList<QVariant>{5, 770, 3, "Пожар", "01.02.26", "10:11:12 ", "Ключ 3", "Зона 1"}));
  // The connector keeps the event id taken from EventCurrentId.
  EXPECT_EQ(connector.LastEventId(), 41);

  QList<RTOAction*>* actions = connector.GetActions(1);
  ASSERT_EQ(actions->size(), 1);  // the second list of the type replaced the first
  EXPECT_EQ(actions->at(0)->ID, 259);
  EXPECT_EQ(actions->at(0)->m_name, "Сброс");
}

// A null RtoList in a full-list reply clears the object list, and kAllRtoListRead is still
// emitted.
TEST_F(ConnectorTest, EmptyFullListEmptiesAndStillSignals) {
  QSignalSpy data(&connector, &ServerConnector::dataRead);
  Ask(1, 0, 1, 0);
  const QByteArray one = FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"6"}}}})");
  connector.FeedData(one.constData(), one.size());
  // Copied before the clear so the test can delete the object that leaves the list.
  QList<RTOObject*> taken = connector.GetRTOList();
  const QByteArray empty = FrameText(R"({"Signature":"ID_GET_ALLRTO_LIST","RtoList":null})");
  connector.FeedData(empty.constData(), empty.size());
  EXPECT_TRUE(connector.GetRTOList().isEmpty());
  ASSERT_EQ(data.size(), 2);
  EXPECT_EQ(data[1][0].toInt(), ServerConnector::kAllRtoListRead);
  qDeleteAll(taken);
}

// TakeRTOList empties the connector's list, so the second take returns only the object that
// arrived after the first. The caller owns what it takes.
TEST_F(ConnectorTest, TakenObjectsAreHandedOverOnce) {
  Ask(0, 0, 2, 0);
  const QByteArray first = FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"6"}}}})");
  const QByteArray second = FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"7"}}}})");
  connector.FeedData(first.constData(), first.size());
  const QList<RTOObject*> one = connector.TakeRTOList();
  connector.FeedData(second.constData(), second.size());
  const QList<RTOObject*> two = connector.TakeRTOList();
  ASSERT_EQ(one.size(), 1);
  ASSERT_EQ(two.size(), 1);
  EXPECT_EQ(one[0]->m_ID, 6);
  EXPECT_EQ(two[0]->m_ID, 7);
  EXPECT_TRUE(connector.GetRTOList().isEmpty());
  qDeleteAll(one + two);
}

TEST_F(ConnectorTest, BlinkCodeFromTheStateName) {
  // As the table shows, a name gives 2 only when its second character is an underscore with
  // something after it: "B_" has nothing after it and "AB_X" has its underscore third, so both
  // give 0. "Я_Щ" shows that characters are counted, not UTF-8 bytes.
  const std::pair<const char*, int> cases[] = {{"B_", 0}, {"B_ALARM", 2}, {"AB_X", 0}, {"", 0}, {"Я_Щ", 2}};
  for (const auto& c : cases) {
    // A fresh spy per case counts only that case's frame.
    QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
    Json::Value msg = Parsed(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"1"}})");
    // The name is set as a Json value, so the empty and non-ASCII names need no escaping in text.
    msg["RtoState"]["Name"] = c.first;
    const QByteArray frame = ScriptedServer::Frame(msg);
    connector.FeedData(frame.constData(), frame.size());
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0][2].toInt(), c.second) << c.first;
  }
}

// A stream of several messages cut in two at every byte gives the same signals.
TEST_F(ConnectorTest, FramesSplitAtEveryByte) {
  const QByteArray stream =
      FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"4"},"RtoState":{"Name":"B_Ж"}})") +
      FrameText(R"({"Signature":"ID_DO_ACTION_RESULT","result":"Готово"})") +
      FrameText(R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":"4"},"Event":{"ID":"9"}})");
  // The cut runs from 0 to the full size inclusive, so an empty first feed and an empty second
  // feed are both covered.
  for (int cut = 0; cut <= stream.size(); ++cut) {
    // A fresh connector per cut, so a partial frame buffered by one cut cannot carry into the
    // next.
    ServerConnector c;
    QSignalSpy states(&c, &ServerConnector::rtoStateChanged);
    QSignalSpy data(&c, &ServerConnector::dataRead);
    QSignalSpy events(&c, &ServerConnector::eventRecieved);
    // The stream holds only pushes and an action result, so no Ask is needed for them to be read.
    c.FeedData(stream.constData(), cut);
    c.FeedData(stream.constData() + cut, stream.size() - cut);
    ASSERT_EQ(states.size(), 1) << cut;
    ASSERT_EQ(data.size(), 1) << cut;
    ASSERT_EQ(events.size(), 1) << cut;
    EXPECT_EQ(data[0][1].toString(), "Готово");
  }
}

// Each hostile frame has the right frame shape but wrong field types, or isn't JSON at all. The
// reader must skip it and still reach the good frame at the end.
TEST_F(ConnectorTest, MalformedAndWrongTypedMessagesAreDropped) {
  QSignalSpy data(&connector, &ServerConnector::dataRead);
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  const char* hostile[] = {
      R"({"Signature":"ID_RTO_STATE","RTO":"5","RtoState":[1,2]})",
      R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":{"x":1}},"Event":7,"Date":["a"],"EventCurrentId":{"a":1}})",
      R"({"Signature":"ID_GET_ALLRTO_LIST","RtoList":[{"RTO":{"ID":"1"}}]})",
      R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":"text","1":5,"x":{"RTO":{"ID":"2"}}}})",
      R"({"Signature":"ID_GET_ALL_ID_RTO_LIST","ID":{"0":{"a":1},"1":true,"2":7}})",
      R"({"Signature":"ID_GET_RTO_ACTIONLIST","RtoType":"1","ACTIONS":{"0":null,"1":[]}})",
      R"({"Signature":{"a":1}})",
      R"({"Signature":["ID_PING"]})",
      R"(["not","an","object"])",
  };
  QByteArray stream;
  for (const char* text : hostile) {
    QByteArray frame(text);
    frame.insert(1, '\n');  // frames open with a brace and a line feed
    stream += frame + "\n\xF8\xEF";
  }
  // An unterminated object, ended by the end mark.
  stream += QByteArray("{ \"Signature\" : \"ID_RTO_STATE\", broken\n\xF8\xEF");
  // Three hundred nested opening brackets, then the end mark.
  stream += QByteArray(300, '[') + "\n\xF8\xEF";
  // Reaching this frame's signal shows the reader stayed in step through all the bad input.
  stream += FrameText(R"({"Signature":"ID_DO_ACTION_RESULT","result":"after"})");
  Ask(1, 1, 1, 1);  // the hostile lists come as answers, so they are read
  connector.FeedData(stream.constData(), stream.size());
  ASSERT_FALSE(data.isEmpty());
  // Earlier hostile lists may or may not signal, so only the last signal is checked.
  EXPECT_EQ(data.last()[0].toInt(), ServerConnector::kActionResultRead);
  EXPECT_EQ(data.last()[1].toString(), "after");
  EXPECT_EQ(states.size(), 1);  // the wrong-typed state still arrives, with zeros
  // The state push with a string RTO and an array RtoState yields id 0.
  EXPECT_EQ(states[0][0].toInt(), 0);
  // EventCurrentId was an object, so the last event id stays at its initial 0.
  EXPECT_EQ(connector.LastEventId(), 0);
}

// A push that arrives before the login reply is dispatched during the wait, and signal order
// follows arrival order.
TEST_F(ConnectorTest, PushBeforeTheLoginReplyIsDispatchedAndTheReplyDecides) {
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  OnLogin([this] {
    server.SendBytes(FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"3"}})") + LoginReply(true) +
                     FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"4"}})"));
  });
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  EXPECT_TRUE(connector.Authorization("a", "b"));
  // The push after the reply may be read only after Authorization returns, hence the wait.
  ASSERT_TRUE(WaitUntil([&] { return states.size() == 2; }));
  EXPECT_EQ(states[0][0].toInt(), 3);
  EXPECT_EQ(states[1][0].toInt(), 4);
}

TEST_F(ConnectorTest, LoginReplySplitOverSeveralReads) {
  OnLogin([this] {
    // Each piece is in the connector's socket on loopback once sent (the server flushes);
    // one pass of the events lets the connector read it before the next one goes.
    const QByteArray reply = LoginReply(true);
    // Pieces of 7 bytes; mid gives a shorter last piece when the size is not a multiple of 7.
    for (int i = 0; i < reply.size(); i += 7) {
      server.SendBytes(reply.mid(i, 7));
      QCoreApplication::processEvents();
    }
  });
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  EXPECT_TRUE(connector.Authorization("a", "b"));
}

// A wrong password leaves the connection reading: pushes keep arriving, the next try works.
TEST_F(ConnectorTest, RefusedThenAcceptedOnOneConnection) {
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  bool accept = false;
  OnLogin([this, &accept] { server.SendBytes(LoginReply(accept)); });
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  EXPECT_FALSE(connector.Authorization("a", "wrong"));
  EXPECT_EQ(connector.LastLoginOutcome(), ServerConnector::kLoginRefused);
  server.SendBytes(FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"8"}})"));
  EXPECT_TRUE(WaitUntil([&] { return states.size() == 1; }));
  accept = true;
  EXPECT_TRUE(connector.Authorization("a", "right"));
  EXPECT_EQ(connector.LastLoginOutcome(), ServerConnector::kLoginAccepted);
  EXPECT_EQ(server.Connections(), 1);
  // Once logged in, a refused re-login still leaves the loss reported.
  accept = false;
  EXPECT_FALSE(connector.Authorization("a", "wrong"));
  server.Drop();
  EXPECT_TRUE(WaitUntil([&] { return lost.size() == 1; }));
  // The connectLost argument is false here.
  EXPECT_EQ(lost[0][0].toBool(), false);
}

// The 20000 ms timeout makes the under-5000 ms check prove that the drop, not the clock, ended the
// wait. A dropped connection counts as unanswered, not refused.
TEST_F(ConnectorTest, DropDuringTheLoginWaitEndsItAtOnce) {
  OnLogin([this] { server.Drop(); });
  connector.SetLoginTimeout(20000);
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  // Spy made after connecting, so only emissions from the login onward are counted.
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(connector.Authorization("a", "b"));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(connector.LastLoginOutcome(), ServerConnector::kLoginUnanswered);
  EXPECT_FALSE(prompts.open);
  // The broken-connection notice comes later than Authorization's return, so it is waited for.
  EXPECT_TRUE(WaitUntil([&] { return prompts.brokenNotices == 1; }));
  // Not before a login: no loss is reported for a connection never logged in (the notice
  // comes after the socket's end, which would have reported it).
  EXPECT_TRUE(lost.isEmpty());
}

TEST_F(ConnectorTest, UnansweredLoginTimesOutAndAbortEndsIt) {
  // With a null handler the server records the login request but never answers it.
  server.On("ID_AUTHORIZATION", nullptr);
  connector.SetLoginTimeout(300);
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  EXPECT_FALSE(connector.Authorization("a", "b"));
  EXPECT_EQ(connector.LastLoginOutcome(), ServerConnector::kLoginUnanswered) << "no answer is no refusal";
  connector.SetLoginTimeout(20000);
  // The recording prompts' abortAfterMs is set to 50. The second attempt must then end far inside
  // its 20000 ms timeout, and no broken-connection notice may follow.
  prompts.abortAfterMs = 50;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(connector.Authorization("a", "b"));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(prompts.brokenNotices, 0);
}

TEST_F(ConnectorTest, ConnectionRefusedWithTheBoxEndsOnTheError) {
  const quint16 port = server.Port();
  quint16 closedPort = 0;
  {
    // The server is destroyed at the end of the block, leaving its port closed.
    ScriptedServer other;  // a port that was just free: nothing listens there now
    closedPort = other.Port();
  }
  ServerConnector c;
  c.SetPrompts(&prompts);
  // Authorization before any connect fails at once with kLoginUnanswered.
  EXPECT_FALSE(c.Authorization("a", "b"));  // no socket object yet
  EXPECT_EQ(c.LastLoginOutcome(), ServerConnector::kLoginUnanswered);
  QElapsedTimer clock;
  clock.start();
  // With false (the prompt form), a refused connect ends the wait on the error instead of on the
  // timeout.
  EXPECT_FALSE(c.ConnectToServer("127.0.0.1", closedPort, false));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(prompts.waits.last(), "Ожидание подключения. ");
  c.SendRequest(ServerConnector::kPing, "", 0);  // dropped: the socket is not connected
  // The socket object is reused for the next attempt.
  EXPECT_TRUE(c.ConnectToServer("127.0.0.1", port, false));
  EXPECT_TRUE(c.IsConnected());
}

// Without the box an error does not end the wait: the time does, and the socket object goes.
TEST_F(ConnectorTest, ConnectionRefusedWithoutTheBoxWaitsItsTime) {
  quint16 closedPort = 0;
  {
    ScriptedServer other;
    closedPort = other.Port();
  }
  // The 400 ms connect timeout is checked below as at least 380 ms elapsed.
  connector.SetConnectTimeout(400);
  MessageCapture capture;
  QElapsedTimer clock;
  clock.start();
  // With true no prompt is shown, and the echo holds exactly one timeout message.
  EXPECT_FALSE(connector.ConnectToServer("127.0.0.1", closedPort, true));
  const QStringList echoed = capture.Lines();
  EXPECT_GE(clock.elapsed(), 380);
  EXPECT_TRUE(prompts.waits.isEmpty());
  EXPECT_EQ(echoed.filter("Превышен интервал ожидания соединения").size(), 1);
}

// The resubscription asks for what came after the newest event seen on any connection.
TEST_F(ConnectorTest, ResubscriptionAfterReconnectionAsksFromTheNewestEvent) {
  // Events 17 then 15 leave LastEventId at 17, because the newest id is kept, not the last one
  // received.
  ConnectAndLogin();
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  server.SendBytes(FrameText(R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":"1"},"EventCurrentId":"17"})") +
              FrameText(R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":"1"},"EventCurrentId":"15"})"));
  ASSERT_TRUE(WaitUntil([&] { return connector.LastEventId() == 17; }));
  server.Drop();
  ASSERT_TRUE(WaitUntil([&] { return lost.size() == 1; }));
  ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", server.Port(), true));
  ASSERT_TRUE(server.WaitForClient());
  ASSERT_TRUE(connector.Authorization("oper", "pw"));
  QList<int> ids{1};
  server.ClearRequests();
  connector.SendUsingRTO(&ids);
  ASSERT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(JsonFrame::GetString(server.Requests()[0].message, "LastEventMessageId"), "17");
  // The request went over the second connection and still carried 17.
  EXPECT_EQ(server.Connections(), 2);
}

TEST_F(ConnectorTest, CloseDeletesTheSocketAndRequestsAreDropped) {
  ConnectAndLogin();
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  connector.SendRequest(ServerConnector::kBye, "", 0);
  // A second Close is allowed and changes nothing.
  connector.Close();
  connector.Close();
  EXPECT_FALSE(connector.IsConnected());
  // Sent after Close, so it is dropped.
  connector.SendRequest(ServerConnector::kPing, "", 0);
  ASSERT_TRUE(server.WaitForRequests(1));
  // Waiting for the server to see the close means no later frame can still be on its way.
  ASSERT_TRUE(WaitUntil([&] { return !server.IsOpen(1); }));  // read to its end
  EXPECT_EQ(server.Requests().size(), 1);  // the farewell went out, nothing after it
  EXPECT_EQ(JsonFrame::GetString(server.Requests()[0].message, "Signature"), "ID_BYE");
  // A close the client itself made reports no loss.
  EXPECT_TRUE(lost.isEmpty());
}

// A list reply is taken only as the answer to a request of this connection; a server that
// repeats or invents replies cannot grow the object list.
TEST_F(ConnectorTest, RepliesNobodyAskedForAreDropped) {
  QSignalSpy data(&connector, &ServerConnector::dataRead);
  const QByteArray sublist = FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"6"}}}})");
  const QByteArray unasked[] = {
      sublist, FrameText(R"({"Signature":"ID_GET_ALLRTO_LIST","RtoList":{"0":{"RTO":{"ID":"7"}}}})"),
      FrameText(R"({"Signature":"ID_GET_ALL_ID_RTO_LIST","ID":{"0":"5"}})"),
      FrameText(R"({"Signature":"ID_GET_RTO_ACTIONLIST","RtoType":{"ID":"1"},"ACTIONS":{"0":{"ID":"257"}}})")};
  // None of these were asked for: no signal, and every list stays empty.
  for (const QByteArray& frame : unasked) Feed(frame);
  EXPECT_TRUE(data.isEmpty());
  EXPECT_TRUE(connector.GetRTOList().isEmpty());
  EXPECT_TRUE(connector.GetRTOIDList()->isEmpty());
  EXPECT_TRUE(connector.GetActions(1)->isEmpty());

  Ask(0, 0, 1, 0);
  // One ask admits exactly one of two identical replies.
  Feed(sublist + sublist);  // one asked, one repeated
  ASSERT_EQ(data.size(), 1);
  EXPECT_EQ(connector.GetRTOList().size(), 1);

  // A new connection forgets what the old one asked.
  Ask(0, 0, 1, 0);
  ConnectAndLogin();
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  server.SendBytes(sublist + FrameText(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"6"}})"));
  // The state push sent after the sublist arrives after it, so once it is seen the sublist has
  // already been handled and dropped.
  ASSERT_TRUE(states.wait(5000)) << "the state after the sublist";
  EXPECT_EQ(data.size(), 1);
  EXPECT_EQ(connector.GetRTOList().size(), 1);
}

// Texts of any length from the server end as a few hundred characters.
TEST_F(ConnectorTest, ServerTextsAreCutToWhatAScreenShows) {
  QSignalSpy events(&connector, &ServerConnector::eventRecieved);
  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  // One MiB of text for every field the connector keeps.
  const std::string huge(1 << 20, 'x');
  Json::Value event = Parsed(R"({"Signature":"ID_RTO_EVENT","RTO":{"ID":"1"},"Event":{"ID":"9"}})");
  for (Json::Value* text : {&event["RTO"]["FriendlyName"], &event["Event"]["FriendlyName"], &event["Date"],
                            &event["Time"], &event["EventParametrs"]})
    *text = huge;
  Json::Value state = Parsed(R"({"Signature":"ID_RTO_STATE","RTO":{"ID":"1"}})");
  state["RtoState"]["Name"] = "B_" + huge;
  state["RtoState"]["FriendlyName"] = huge;
  Json::Value list = Parsed(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{"0":{"RTO":{"ID":"2"}}}})");
  list["RtoList"]["0"]["RTO"]["FriendlyName"] = huge;
  list["RtoList"]["0"]["RtoState"]["Name"] = huge;
  Ask(0, 0, 1, 0);
  Feed(ScriptedServer::Frame(event) + ScriptedServer::Frame(state) + ScriptedServer::Frame(list));
  ASSERT_EQ(events.size(), 1);
  // Indices 3 to 7 of the event fields are its five texts, each cut to kMaxTextChars.
  for (int i : {3, 4, 5, 6, 7}) EXPECT_EQ(EventFields(events, 0)[i].toString().size(), ServerConnector::kMaxTextChars) << i;
  ASSERT_EQ(states.size(), 1);
  // The blink code is still 2, because the "B_" prefix survives the cut.
  EXPECT_EQ(states[0][2].toInt(), 2);
  EXPECT_EQ(states[0][3].toString().size(), ServerConnector::kMaxTextChars);
  EXPECT_EQ(states[0][4].toString().size(), ServerConnector::kMaxTextChars);
  ASSERT_EQ(connector.GetRTOList().size(), 1);
  EXPECT_EQ(connector.GetRTOList()[0]->name.size(), ServerConnector::kMaxTextChars);
  EXPECT_EQ(connector.GetRTOList()[0]->stateName.size(), ServerConnector::kMaxTextChars);
}

// The sign of a live server: every whole message, of any kind; a part of one is none.
TEST_F(ConnectorTest, EveryWholeMessageIsASignOfLife) {
  QSignalSpy life(&connector, &ServerConnector::messageReceived);
  const QByteArray stream = FrameText(R"({"Signature":"ID_PING"})") + FrameText(R"({"Signature":"ID_UNKNOWN"})");
  // Holding back the last 3 bytes leaves the second frame unfinished, so only the first counts as
  // a sign of life. The unknown signature counts once it is whole.
  connector.FeedData(stream.constData(), stream.size() - 3);
  EXPECT_EQ(life.size(), 1);
  connector.FeedData(stream.constData() + stream.size() - 3, 3);
  EXPECT_EQ(life.size(), 2);
}

// Listed objects carry a state unless the list left it empty, as it does for zones.
TEST_F(ConnectorTest, ObjectsTellWhetherTheListGaveThemAState) {
  // The first entry gives a state id and type, the second gives empty strings for both, the third
  // gives only the id "0".
  Ask(0, 0, 1, 0);
  Feed(FrameText(R"({"Signature":"ID_GET_RTO_SUBLIST","RtoList":{
      "0":{"RTO":{"ID":"1"},"RtoState":{"RtoStateId":"258","RtoStateType":"0"}},
      "1":{"RTO":{"ID":"2"},"RtoState":{"RtoStateId":"","RtoStateType":""}},
      "2":{"RTO":{"ID":"3"},"RtoState":{"RtoStateId":"0"}}}})"));
  const QList<RTOObject*> objects = connector.TakeRTOList();
  ASSERT_EQ(objects.size(), 3);
  EXPECT_TRUE(connector.GetRTOList().isEmpty()) << "handed over";
  EXPECT_TRUE(objects[0]->stateReported);
  EXPECT_FALSE(objects[1]->stateReported);
  // Even the id "0" counts as a reported state; only the empty strings do not.
  EXPECT_TRUE(objects[2]->stateReported);
  qDeleteAll(objects);
}

}  // namespace
