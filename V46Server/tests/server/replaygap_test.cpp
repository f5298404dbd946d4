// A client that subscribes again after a longer absence than the ring covers: the events
// between its last one and the ring's oldest cannot be replayed, and the log says so for
// that connection, with the numbers it missed.
#include <gtest/gtest.h>

#include <csignal>

#include "controllerserver.h"
#include "demodoor.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"

using JsonFrame::GetString;

TEST(ReplayGap, AReturnFromBeyondTheRingIsLoggedWithTheGap) {
  ServerProcess server;
  servertest::WriteDemoDoor(server);
  server.WriteFile("Config/Demo/ServerConfig.cfg", R"({ "LoggerConfig" : { "OnOff" : "0", "BcpProtocolOnOff" : "0",
    "Level" : "2", "RecordOnOff" : "1", "LogFileName" : "Log.txt" } }
)");
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Json::Value press(Json::objectValue);
  press["Signature"] = "ID_DEMO_EVENT_SET";
  press["KBDCode"] = "1";
  QByteArray burst;
  for (int i = 0; i < 1100; ++i) burst += QByteArray::fromStdString(JsonFrame::Frame(press));  // more than the ring holds
  ASSERT_TRUE(op.SendRaw(burst));
  // The demo mode writes a line per event: its output is taken while the burst goes on.
  op.SendSignature("ID_PING");
  bool answered = false;
  for (int tries = 0; tries < 200 && !answered; ++tries) {
    server.TakeOutput();
    answered = GetString(op.Read(100), "Signature") == "ID_PING";
  }
  ASSERT_TRUE(answered) << "no answer after the burst";

  Json::Value subscription(Json::objectValue);
  subscription["RtoList"]["0"] = "7";
  subscription["LastEventMessageId"] = "1";
  op.SendSignature("ID_SET_LIST_RTO_EVENTS", subscription);  // a first start: no return
  subscription["LastEventMessageId"] = "50";
  op.SendSignature("ID_SET_LIST_RTO_EVENTS", subscription);
  ASSERT_FALSE(op.Request("ID_PING").isNull());
  const QByteArray gap = "subscribes after event 50, but the ring holds events from 101 on: events 51-100 cannot be replayed";
  EXPECT_TRUE(WaitUntil([&] { return server.ReadFile("Log/Demo/Log.txt").contains(gap); }, 10000))
      << server.ReadFile("Log/Demo/Log.txt").right(600).constData();
  EXPECT_EQ(server.ReadFile("Log/Demo/Log.txt").count("cannot be replayed"), 1);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
