// Event numbers while IDs.dat cannot be written: they run on in memory, the failure is
// logged once, and the file is written again as soon as it can be.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <string>

#include "demodoor.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

// The number of the event that one key press raises.
long PressForNumber(TestClient& c) {
  Json::Value press(Json::objectValue);
  press["KBDCode"] = "1";
  c.SendSignature("ID_DEMO_EVENT_SET", press);
  return std::stol("0" + GetString(c.ReadUntil("ID_RTO_EVENT"), "EventCurrentId"));
}

int CountLines(const QByteArray& log, const char* text) { return log.count(text); }

}  // namespace

TEST(Numbering, RunsOnInMemoryWhileIDsDatCannotBeWrittenAndTheWriteIsRetried) {
  ServerProcess server;
  servertest::WriteDemoDoor(server);
  // IDs.dat names a directory that does not exist, and the temporary name beside it is
  // taken: no way of writing the file succeeds.
  const QString ids = server.ConfigDir(true) + "/IDs.dat";
  // The shipped demo site's registry and numbers are not this test's.
  QFile::remove(ids);
  QFile::remove(server.ConfigDir(true) + "/RtoConfig.cfg");
  ASSERT_TRUE(QFile::link(server.Dir() + "/missing/IDs.dat", ids));
  ASSERT_TRUE(QDir().mkpath(ids + ".tmp"));
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient c;
  ASSERT_TRUE(c.Connect());
  ASSERT_TRUE(c.Login("op", "pw"));
  Json::Value log(Json::objectValue);
  for (const auto& kv : {std::make_pair("OnOff", "0"), {"BcpProtocolOnOff", "0"}, {"Level", "2"},
                         {"RecordOnOff", "1"}, {"LogFileName", "srv.log"}})
    log[kv.first] = kv.second;
  c.SendSignature("ID_SET_LOG_STATUS", log);
  Json::Value sub(Json::objectValue);
  sub["RtoList"]["0"] = "7";
  sub["LastEventMessageId"] = "0";
  c.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);

  long last = 0;
  for (int i = 0; i < 120; ++i) {  // each one tries the write again
    const long n = PressForNumber(c);
    ASSERT_GT(n, last) << "event " << i;
    last = n;
  }
  EXPECT_EQ(last, 121);  // numbered from 2
  EXPECT_FALSE(QFile::exists(ids));
  EXPECT_EQ(CountLines(server.ReadFile("Log/Demo/srv.log"), "IDs.dat cannot be written"), 1);

  // The disk is back: the next number writes the file, and the numbers never go back.
  ASSERT_TRUE(QFile::remove(ids));
  ASSERT_TRUE(QDir(ids + ".tmp").removeRecursively());
  EXPECT_EQ(PressForNumber(c), 122);
  EXPECT_EQ(QFile(ids).size(), 12);
  EXPECT_EQ(CountLines(server.ReadFile("Log/Demo/srv.log"), "IDs.dat written again"), 1);
  c.Close();
  server.Kill9();
  ASSERT_TRUE(server.Start({"demo"}));
  TestClient again;
  ASSERT_TRUE(again.Connect());
  ASSERT_TRUE(again.Login("op", "pw"));
  again.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
  EXPECT_GT(PressForNumber(again), 122);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
