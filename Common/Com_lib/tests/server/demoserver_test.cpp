// The connector against the real server in demo mode: loading, subscribing, pushed states
// and events, and the replay that fills an outage, also across a restart of the server.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <csignal>

#include "loopbackproxy.h"
#include "rtoobject.h"
#include "serverconnector.h"
#include "serverprocess.h"
#include "testclient.h"
#include "testsupport.h"

namespace {

constexpr int kWindowObject = 7;  // "Окно 2.2": key 1 raises intrusion, key 2 restores
constexpr int kSmokeObject = 27;  // "Дым 6.3": key 3 raises fire

class DemoServerTest : public ::testing::Test, public WithApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start({"demo"}));
    connector.SetPrompts(&prompts);
    connector.SetLoginTimeout(5000);
  }
  void TearDown() override {
    qDeleteAll(connector.GetRTOList());
    server.Stop(SIGTERM);
  }

  void LogIn(quint16 port = 8081) {
    ASSERT_TRUE(connector.ConnectToServer("127.0.0.1", port, true));
    ASSERT_TRUE(connector.Authorization("oper", "any"));
  }
  // Subscribes, then waits for a reply behind it, so the server has taken the subscription.
  void Subscribe(QList<int> ids) {
    connector.SendUsingRTO(&ids);
    RoundTrip();
  }
  // A request and its reply: what the server sent this connection before it has come in.
  void RoundTrip() {
    QSignalSpy data(&connector, &ServerConnector::dataRead);
    connector.SendRequest(ServerConnector::kGetAllIdRtoList, "", 0);
    ASSERT_TRUE(WaitUntil([&] { return !data.isEmpty(); }));
  }
  // Presses a demo key through a second client.
  void Press(const char* key) {
    TestClient keys;
    ASSERT_TRUE(keys.Connect());
    ASSERT_TRUE(keys.Login("demo", "demo"));
    Json::Value press(Json::objectValue);
    press["KBDCode"] = key;
    keys.SendSignature("ID_DEMO_EVENT_SET", press);
    keys.Request("ID_PING");  // the press is handled once its ping comes back
  }
  static QStringList EventNames(const QSignalSpy& events) {
    QStringList names;
    for (int i = 0; i < events.size(); ++i) names << EventFields(events, i)[3].toString();
    return names;
  }

  ServerProcess server;
  RecordingPrompts prompts;
  ServerConnector connector;
};

TEST_F(DemoServerTest, LoadsSubscribesAndReceivesStateAndEvent) {
  LogIn();
  QSignalSpy data(&connector, &ServerConnector::dataRead);
  connector.SendRequest(ServerConnector::kGetAllIdRtoList, "", 0);
  ASSERT_TRUE(WaitUntil([&] { return data.size() == 1; }));
  EXPECT_EQ(data[0][0].toInt(), ServerConnector::kAllIdListRead);
  EXPECT_TRUE(connector.GetRTOIDList()->contains(kWindowObject));
  EXPECT_EQ(connector.GetRTOIDList()->size(), 40);

  connector.SendRequest(ServerConnector::kGetAllRtoList, "", 0);
  ASSERT_TRUE(WaitUntil([&] { return data.size() == 2; }));
  EXPECT_EQ(data[1][0].toInt(), ServerConnector::kAllRtoListRead);
  const QList<RTOObject*> objects = connector.GetRTOList();
  ASSERT_EQ(objects.size(), 40);
  const RTOObject* window = nullptr;
  for (const RTOObject* oo : objects)
    if (oo->m_ID == kWindowObject) window = oo;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->name, "Зона 2 Офис : Окно 2.2");
  EXPECT_EQ(window->hwNumber, "101");
  EXPECT_FALSE(window->m_drawType.isEmpty());

  // The demo site ships a registry with the same objects: a sublist by id adds that object.
  QList<int> ids{kWindowObject};
  connector.SendRTOGetSublist(&ids);
  ASSERT_TRUE(WaitUntil([&] { return data.size() == 3; }));
  EXPECT_EQ(data[2][0].toInt(), ServerConnector::kRtoSublistRead);
  const QList<RTOObject*> withSublist = connector.GetRTOList();
  ASSERT_EQ(withSublist.size(), 41);
  EXPECT_EQ(withSublist.last()->m_ID, kWindowObject);

  QSignalSpy states(&connector, &ServerConnector::rtoStateChanged);
  QSignalSpy events(&connector, &ServerConnector::eventRecieved);
  Subscribe({kWindowObject});
  Press("1");
  ASSERT_TRUE(WaitUntil([&] { return !states.isEmpty() && !events.isEmpty(); }));
  EXPECT_EQ(states[0][0].toInt(), kWindowObject);
  EXPECT_EQ(EventFields(events, 0)[0].toInt(), kWindowObject);
  EXPECT_EQ(EventFields(events, 0)[1].toInt(), 259);
  EXPECT_EQ(EventFields(events, 0)[7].toString(), "Зона 2 Офис : Окно 2.2");
  EXPECT_GT(connector.LastEventId(), 0);
}

TEST_F(DemoServerTest, ResubscriptionReplaysExactlyTheEventsOfTheOutage) {
  LoopbackProxy proxy(8081);
  LogIn(proxy.Port());
  QSignalSpy events(&connector, &ServerConnector::eventRecieved);
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  Subscribe({kWindowObject});
  Press("1");
  ASSERT_TRUE(WaitUntil([&] { return events.size() == 1; }));

  proxy.DropAll();
  ASSERT_TRUE(WaitUntil([&] { return lost.size() == 1; }));
  Press("2");
  Press("1");
  LogIn(proxy.Port());
  Subscribe({kWindowObject});
  ASSERT_TRUE(WaitUntil([&] { return events.size() >= 3; }));
  RoundTrip();
  EXPECT_EQ(EventNames(events), (QStringList{"Проникновение", "Восстановление", "Проникновение"}));
}

TEST_F(DemoServerTest, NoEventLostOrRepeatedAcrossARestart) {
  LogIn();
  QSignalSpy events(&connector, &ServerConnector::eventRecieved);
  QSignalSpy lost(&connector, &ServerConnector::connectLost);
  Subscribe({kWindowObject, kSmokeObject});
  Press("1");
  ASSERT_TRUE(WaitUntil([&] { return events.size() == 1; }));

  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(WaitUntil([&] { return lost.size() == 1; }));
  ASSERT_TRUE(server.Start({"demo"})) << server.Stdout().constData() << server.Stderr().constData();
  Press("3");
  LogIn();
  Subscribe({kWindowObject, kSmokeObject});
  ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; }));
  RoundTrip();
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(EventFields(events, 1)[0].toInt(), kSmokeObject);
}

}  // namespace
