// The log records that tell a problem (one found at the start, a fault that begins, its end)
// carry a mark, so that the console can show them apart from the other log lines: whether
// the log forwarding carried the line or the server told the console apart from the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "controllerserver.h"

using JsonFrame::GetString;
using servertest::kAdmin;
using servertest::Obj;

namespace {

const char kFailure[] = "SaveProtQue.dat cannot be written (";
const char kRecovery[] = "SaveProtQue.dat can be written again";

// What the console was told about `part`: the marks of the records that hold it, in order.
class Told {
 public:
  explicit Told(TestClient& root) : mRoot(root) {}
  // Reads records until one holds `part` (10 s at most), then up to a ping's answer.
  std::vector<std::string> MarksOf(const std::string& part) {
    QElapsedTimer t;
    t.start();
    while (!Holds(part) && t.elapsed() < 10000) Take(mRoot.Read(1000));
    mRoot.SendSignature("ID_PING");
    for (Json::Value m = mRoot.Read(5000); !m.isNull() && GetString(m, "Signature") != "ID_PING"; m = mRoot.Read(5000))
      Take(m);
    std::vector<std::string> marks;
    for (const Json::Value& r : mRecords)
      if (GetString(r, "LogRecord").find(part) != std::string::npos) marks.push_back(GetString(r, "Problem"));
    return marks;
  }
  // The marks of the records that hold none of the problems.
  std::vector<std::string> OtherMarks() const {
    std::vector<std::string> marks;
    for (const Json::Value& r : mRecords) {
      const std::string line = GetString(r, "LogRecord");
      if (line.find("SaveProtQue.dat") == std::string::npos) marks.push_back(GetString(r, "Problem"));
    }
    return marks;
  }

 private:
  bool Holds(const std::string& part) const {
    for (const Json::Value& r : mRecords)
      if (GetString(r, "LogRecord").find(part) != std::string::npos) return true;
    return false;
  }
  void Take(const Json::Value& m) {
    if (GetString(m, "Signature") == "ID_LOG_RECORD") mRecords.push_back(m);
  }
  TestClient& mRoot;
  std::vector<Json::Value> mRecords;
};

using Marks = std::vector<std::string>;

}  // namespace

TEST(ProblemRecords, AProblemFoundAtTheStartIsMarkedAtTheLogin) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
  server.WriteFile("Config/ServerConfig.cfg", "{\n \"Devices_list\" : {\n");  // cut short
  ASSERT_TRUE(server.Start());
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot(kAdmin));
  EXPECT_EQ(Told(root).MarksOf("no controller is polled"), Marks{"fault"});
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// The ring file's name becomes a directory while the server runs: the next event cannot be
// written to it. Once the directory goes, the file is made again.
TEST(ProblemRecords, AFaultAndItsEndAreMarkedWhateverTheForwarding) {
  for (const char* forwarding : {"0", "1"}) {
    SCOPED_TRACE(std::string("forwarding ") + forwarding);
    ServerProcess server;
    streamsite::Site site;
    ASSERT_TRUE(streamsite::Load(server, 1, site));
    auto root = std::make_unique<TestClient>();
    ASSERT_TRUE(root->Connect());
    ASSERT_TRUE(root->LoginRoot(kAdmin));
    // At the warning level the refused login below is an ordinary line the forwarding carries.
    root->SendSignature("ID_SET_LOG_STATUS", Obj({{"OnOff", forwarding}, {"BcpProtocolOnOff", "0"}, {"Level", "3"},
                                                  {"RecordOnOff", "0"}, {"LogFileName", "Log.txt"}}));
    ASSERT_FALSE(root->Request("ID_GET_LOG_STATUS").isNull());
    const QString ring = server.ConfigDir() + "/SaveProtQue.dat";
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(ring); }, 10000));
    ASSERT_TRUE(QFile::remove(ring));
    ASSERT_TRUE(QDir().mkdir(ring));
    TestClient refused;
    ASSERT_TRUE(refused.Connect());
    EXPECT_FALSE(refused.Login("nobody", "x"));
    streamsite::AppendEvent(site, 0, 1);
    {
      Told told(*root);
      EXPECT_EQ(told.MarksOf(kFailure), Marks{"fault"});
      const Marks others = told.OtherMarks();
      EXPECT_EQ(others.size(), std::count(others.begin(), others.end(), std::string()));
      if (std::string(forwarding) == "1") {
        EXPECT_FALSE(others.empty()) << "the refused login was forwarded";
      }
    }
    // A console that logs in while the fault lasts is told it, marked.
    root = std::make_unique<TestClient>();
    ASSERT_TRUE(root->Connect());
    ASSERT_TRUE(root->LoginRoot(kAdmin));
    EXPECT_EQ(Told(*root).MarksOf(kFailure), Marks{"fault"});
    ASSERT_TRUE(QDir().rmdir(ring));
    EXPECT_EQ(Told(*root).MarksOf(kRecovery), Marks{"recovered"});
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}
