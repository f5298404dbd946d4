// What one client may cost the real server: bytes held, frame shapes, echoed answers,
// ended connections, and the other clients' service meanwhile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fill_registry.h"
#include "hostileflood.h"
#include "jsonframe.h"
#include "loopback.h"
#include "memoryenv.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

const std::string kPassword = "pw";

Json::Value Obj(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value v(Json::objectValue);
  for (const auto& m : members) v[m.first] = m.second;
  return v;
}

class BoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op1", kPassword, 1}, {"op2", kPassword, 2}}));
    Prepare();
    ScopedServerEnv env;
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override { EXPECT_EQ(server.Stop(SIGTERM), 0); }
  // Files the server is to find at its start.
  virtual void Prepare() {}

  ServerProcess server;
};

}  // namespace

TEST_F(BoundsTest, HostileFloodsStayWithinTheCapsAndOthersAreServed) {
  for (const HostileCase& c : HostileCases()) {
    const std::string what = std::string(HostileKindName(c.kind)) + (c.loggedIn ? ", operator" : ", not logged in");
    const std::string stream = HostileStream(c.kind, c.totalBytes, c.frameBytes);
    const FloodResult r = RunFlood(server.Pid(), c.loggedIn ? "op1" : "", "op2", kPassword, stream, 120000);
    EXPECT_GT(r.pingsSent, 0) << what;
    EXPECT_EQ(r.pingsAnswered, r.pingsSent) << what;
    EXPECT_LE(r.peakGrowthKb * 1024, 4 * static_cast<long>(stream.size())) << what;
    // Only a flood of requests without a login is closed; everything else is read through,
    // the oversized and overdeep frames dropped, the rest refused or answered.
    const bool closed = !c.loggedIn && c.kind == HostileKind::ManySmallFrames;
    EXPECT_EQ(r.offenderClosed, closed) << what;
    EXPECT_EQ(r.offenderCaughtUp, !closed) << what;
    if (c.loggedIn) EXPECT_EQ(r.faults, 0) << what;
    else EXPECT_EQ(r.otherAnswers, 0) << what << ": nothing is done for it";
    ASSERT_TRUE(server.IsRunning()) << what;
  }
}

// Many logged-in connections (one login is enough) each holding a long frame that never
// ends: together they are bound, not each one alone; the one that would take more is
// closed, the others and a small client go on.
TEST_F(BoundsTest, ConnectionsTogetherHoldBoundedUnfinishedFrames) {
  constexpr int kHolders = 8;
  constexpr size_t kEach = 12u << 20;  // within one connection's 16 MiB; 96 MiB together
  const long before = ProcStatusKb(server.Pid(), "VmRSS");
  const std::string unfinished = "{\n\"Signature\" : \"ID_PING\", \"Text\" : \"" + std::string(kEach, 'x');
  std::vector<std::unique_ptr<TestClient>> holders;
  for (int k = 0; k < kHolders; ++k) {
    holders.push_back(std::make_unique<TestClient>());
    ASSERT_TRUE(holders.back()->Connect());
    ASSERT_TRUE(holders.back()->Login("op1", kPassword));
    ASSERT_TRUE(holders.back()->SendRaw(QByteArray::fromStdString(unfinished)));
    QTcpSocket& socket = holders.back()->Socket();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
    }
    TestClient other;  // a ping goes through meanwhile
    ASSERT_TRUE(other.Connect());
    ASSERT_TRUE(other.Login("op2", kPassword));
    ASSERT_FALSE(other.Request("ID_PING", Json::Value(), 10000).isNull()) << k;
  }
  // Which ones were closed depends on whose bytes came when the bound was passed.
  std::vector<TestClient*> open;
  for (auto& h : holders)
    if (!h->WaitClosed(1500)) open.push_back(h.get());
  EXPECT_GE(kHolders - static_cast<int>(open.size()), 2) << "64 MiB for all: 5 of them fit";
  EXPECT_LE(kHolders - static_cast<int>(open.size()), 4);
  EXPECT_LT(ProcStatusKb(server.Pid(), "VmHWM") - before, 110L * 1024) << "kB above the start";
  // The rest of a frame that fits is read as ever.
  ASSERT_FALSE(open.empty());
  ASSERT_TRUE(open.front()->SendRaw("\"\n}\n\xF8\xEF"));
  EXPECT_FALSE(open.front()->ReadUntil("ID_PING", 30000).isNull());
}

TEST_F(BoundsTest, FramesBehindARefusalAreAnsweredAtOnce) {
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op1", kPassword));
  const std::string both = JsonFrame::Frame(Obj({{"Signature", "ID_GET_LOG_STATUS"}})) +
                           JsonFrame::Frame(Obj({{"Signature", "ID_PING"}, {"Mark", "1"}}));
  op.SendRaw(QByteArray(both.data(), static_cast<int>(both.size())));
  EXPECT_EQ(GetString(op.Read(), "Signature"), "ID_AUTHORIZATION_FAULT");
  EXPECT_EQ(GetString(op.Read(), "Mark"), "1");
}

TEST_F(BoundsTest, DeepFramesAreRefusedAndBigPingsAnsweredBySignature) {
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op1", kPassword));
  // Many branches 200 deep: styled, each line would carry 600 blanks of indentation.
  std::string deep = "{\n\"Signature\": \"ID_PING\", \"Mark\": \"deep\", \"a\": [";
  const std::string branch = std::string(200, '[') + "1" + std::string(200, ']');
  for (int i = 0; deep.size() < (256u << 10); ++i) deep += (i ? "," : "") + branch;
  deep += "]\n}\n\xF8\xEF";
  // Wide within the bounds of depth and values: the answer gives back the Signature only.
  std::string wide = "{\n\"Signature\": \"ID_PING\", \"Mark\": \"wide\", \"a\": " + std::string(30, '[') + "1";
  while (wide.size() < (64u << 10)) wide += ",1";
  wide += std::string(30, ']') + "\n}\n\xF8\xEF";
  op.SendRaw(QByteArray(deep.data(), static_cast<int>(deep.size())));
  op.SendRaw(QByteArray(wide.data(), static_cast<int>(wide.size())));
  op.SendSignature("ID_PING", Obj({{"Mark", "small"}, {"Nested", Obj({{"a", "b"}})}}));
  // The deep one is not read: it is refused by its Signature.
  const Json::Value refused = op.Read(60000);
  EXPECT_EQ(GetString(refused, "Signature"), "ID_PING");
  EXPECT_EQ(GetString(refused, "result"), "Error");
  EXPECT_FALSE(refused.isMember("Mark"));
  const Json::Value wideAnswer = op.Read(60000);
  EXPECT_EQ(wideAnswer.getMemberNames(), (std::vector<std::string>{"Signature", "VERSION"}));
  const Json::Value small = op.Read(10000);
  EXPECT_EQ(GetString(small, "Mark"), "small");
  EXPECT_EQ(small["Nested"]["a"].asString(), "b");
  op.SendSignature("ID_PING", Obj({{"Mark", "last"}}));
  EXPECT_EQ(GetString(op.Read(10000), "Mark"), "last") << "nothing more came before it";
}

TEST_F(BoundsTest, EndedConnectionsAreForgottenOnceNothingMoreCanArrive) {
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  root.SendSignature("ID_SET_LOG_STATUS", Obj({{"OnOff", "1"}, {"BcpProtocolOnOff", "0"}, {"Level", "0"},
                                               {"RecordOnOff", "0"}, {"LogFileName", "Log.txt"}}));
  int forgotten = 0;
  long mostAwaited = 0;
  const std::string kLine = "ended connections awaited: ";
  const auto count = [&](const Json::Value& v) {
    const std::string text = GetString(v, "LogRecord");
    const size_t at = text.find(kLine);
    if (at == std::string::npos) return;
    ++forgotten;
    mostAwaited = std::max(mostAwaited, std::strtol(text.c_str() + at + kLine.size(), nullptr, 10));
  };
  // Connections that say one byte and go, twenty at a time: the next twenty once the log
  // has told these forgotten; then none more before a ping's answer.
  const int kConnections = 400;
  for (int done = 0; done < kConnections; done += 20) {
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) fds.push_back(ConnectLoopback(8081));
    for (int fd : fds) (void)!::write(fd, "{", 1);
    for (int fd : fds) ::close(fd);
    for (Json::Value v; forgotten < done + 20 && !(v = root.Read(10000)).isNull();) count(v);
  }
  root.SendSignature("ID_PING", Obj({{"Mark", "end"}}));
  for (Json::Value v = root.Read(10000); !v.isNull() && GetString(v, "Mark") != "end"; v = root.Read(10000)) count(v);
  EXPECT_EQ(forgotten, kConnections);
  EXPECT_LE(mostAwaited, kConnections / 4) << "ids of ended connections are kept only while their bytes may still come";
}

TEST(BoundsLog, RecordingIsReportedOnOnlyWhileTheFileIsOpen) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {}));
  // A log file name that names a directory cannot be opened, at the start or later.
  server.WriteFile("Config/ServerConfig.cfg",
                   "{\n\"LoggerConfig\": {\"OnOff\": \"0\", \"BcpProtocolOnOff\": \"0\", \"Level\": \"2\","
                   " \"RecordOnOff\": \"1\", \"LogFileName\": \"busy\"}\n}\n");
  ASSERT_TRUE(QDir().mkpath(server.LogDir() + "/busy"));
  ASSERT_TRUE(server.Start());
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  EXPECT_EQ(GetString(root.Request("ID_GET_LOG_STATUS"), "RecordOnOff"), "0");
  auto set = [&](const char* record, const char* file, const char* level = "2") {
    root.SendSignature("ID_SET_LOG_STATUS", Obj({{"OnOff", "0"}, {"BcpProtocolOnOff", "0"}, {"Level", level},
                                                 {"RecordOnOff", record}, {"LogFileName", file}}));
    return GetString(root.Request("ID_GET_LOG_STATUS"), "RecordOnOff");
  };
  EXPECT_EQ(set("1", "busy"), "0");
  EXPECT_EQ(set("1", "good.log"), "1");  // a later request that can open it switches it on
  EXPECT_TRUE(QFileInfo(server.LogDir() + "/good.log").exists());
  // Another name while recording: the lines go on in that file; one that cannot be opened
  // leaves them in the file they were going to, under its name.
  EXPECT_EQ(set("1", "other.log"), "1");
  EXPECT_EQ(set("1", "other.log", "bad"), "1");  // a refused level: a warning in the log
  EXPECT_TRUE(server.ReadFile("Log/other.log").contains("Log level refused"));
  EXPECT_EQ(set("1", "busy"), "1");
  EXPECT_EQ(GetString(root.Request("ID_GET_LOG_STATUS"), "LogFileName"), "other.log");
  EXPECT_EQ(set("1", "other.log", "bad"), "1");
  EXPECT_EQ(server.ReadFile("Log/other.log").count("Log level refused"), 2);
  EXPECT_EQ(set("0", "good.log"), "0");
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

namespace {

constexpr int kObjects = 5000;

// ID_GET_RTO_SUBLIST of these ids, as a frame.
std::string Sublist(const std::vector<std::string>& ids) {
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_GET_RTO_SUBLIST";
  for (size_t i = 0; i < ids.size(); ++i) request["RtoList"][std::to_string(i)] = ids[i];
  return JsonFrame::Frame(request);
}

std::vector<std::string> EveryId(int times) {
  std::vector<std::string> ids;
  for (int t = 0; t < times; ++t)
    for (int id = 1; id <= kObjects; ++id) ids.push_back(std::to_string(id));
  return ids;
}

// A registry of kObjects objects.
class BoundsSublist : public BoundsTest {
 protected:
  void Prepare() override {
    FillRegistry(kObjects);
    ASSERT_TRUE(Registry().Save(server.ConfigDir() + "/RtoConfig.cfg"));
  }
};

}  // namespace

TEST_F(BoundsSublist, RepeatedIdsAreAnsweredOnceAndAHugeListHoldsUpNoOne) {
  const std::vector<std::string> copies(60000, "5");
  const std::string stream = Sublist(copies) + Sublist(EveryId(3)) + Sublist(copies) + Sublist(EveryId(3));
  const FloodResult r = RunFlood(server.Pid(), "op1", "op2", kPassword, stream, 120000, 20);
  EXPECT_TRUE(r.offenderCaughtUp);
  EXPECT_EQ(r.pingsAnswered, r.pingsSent);
  // Seconds before the change; a few tens of milliseconds in a build without sanitizers
  // (bench_hostile measures it). The bound leaves room for a sanitizer build on a machine
  // busy with other tests, and stays well inside the 3.5 s after which a workstation counts
  // its server as lost.
  EXPECT_LT(r.longestWaitMs, 2000) << "another client's longest wait for a ping";

  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op1", kPassword));
  ASSERT_TRUE(op.SendRaw(QByteArray::fromStdString(Sublist(copies))));
  const Json::Value once = op.ReadUntil("ID_GET_RTO_SUBLIST", 30000)["RtoList"];
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once["0"]["RTO"]["ID"].asString(), "5");
  ASSERT_TRUE(op.SendRaw(QByteArray::fromStdString(Sublist(EveryId(3)))));
  const Json::Value all = op.ReadUntil("ID_GET_RTO_SUBLIST", 30000)["RtoList"];
  ASSERT_EQ(all.size(), static_cast<unsigned>(kObjects));
  for (int k = 0; k < kObjects; ++k) ASSERT_EQ(all[std::to_string(k)]["RTO"]["ID"].asString(), std::to_string(k + 1)) << k;
}

// Eight connections ask for every object again and again and never read: each costs about
// one reply, and another client is served all along.
TEST_F(BoundsSublist, ConnectionsThatNeverReadTheirRepliesCostAboutOneReplyEach) {
  const long before = ProcStatusKb(server.Pid(), "VmRSS");
  std::ofstream("/proc/" + std::to_string(server.Pid()) + "/clear_refs") << "5";
  Json::Value login(Json::objectValue);
  login["Signature"] = "ID_AUTHORIZATION";
  login["Login"] = "op1";
  login["Password"] = kPassword;
  std::string requests = JsonFrame::Frame(login);
  const std::string all = Sublist(EveryId(1));
  for (int i = 0; i < 30; ++i) requests += all;
  std::vector<int> silent;
  std::vector<std::thread> writers;
  for (int c = 0; c < 8; ++c) {
    silent.push_back(ConnectLoopback(8081));
    writers.emplace_back([fd = silent.back(), &requests] { WriteAll(fd, requests); });  // blocks once the server stops reading
  }
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op2", kPassword));
  double longest = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6); std::chrono::steady_clock::now() < end;) {
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_FALSE(op.Request("ID_PING", Json::Value(), 5000).isNull());
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
  }
  const long peak = ProcStatusKb(server.Pid(), "VmHWM");
  EXPECT_LT(longest, 1000) << "another client's longest wait for a ping";
  EXPECT_LT(peak - before, 64 * 1024) << "resident memory from " << before << " KB to a peak of " << peak << " KB";
  for (int fd : silent) ::shutdown(fd, SHUT_RDWR);
  for (std::thread& w : writers) w.join();
  for (int fd : silent) ::close(fd);
}
