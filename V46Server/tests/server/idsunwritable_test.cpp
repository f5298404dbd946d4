// IDs.dat the server cannot write while alarms flow (a read-only file system, a file and
// directory it may not write): the alarms reach the workstations as ever, numbered on in
// memory, the failure is said once on standard error and to the console, and once the file
// can be written again it holds the numbers handed out, so that none repeats after a crash.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "controllerserver.h"
#include "problemwatch.h"
#include "readonlyplace.h"

using JsonFrame::GetString;
using servertest::ConsoleMarks;
using servertest::LoadAsNobody;
using servertest::Nobody;
using servertest::OnStderr;

namespace {

constexpr int kBefore = 3;
// More than the block of event numbers IDs.dat records ahead: the server needs the file.
constexpr int kDenied = 1100;
const char kFailure[] = "IDs.dat cannot be written (";
const char kRecovery[] = "IDs.dat written again";
using Marks = std::vector<std::string>;

QString IdsPath(const ServerProcess& server) { return server.ConfigDir() + "/IDs.dat"; }

// The last event number IDs.dat says was handed out; 0 when it holds no record.
uint32_t EventNumberInFile(const ServerProcess& server) {
  const QByteArray record = server.ReadFile("Config/IDs.dat");
  uint32_t number = 0;
  if (record.size() == 12) std::memcpy(&number, record.constData() + 8, 4);
  return number;
}

// The highest event number of the next `count` alarms; 0 when fewer came.
uint32_t ReadNumbered(TestClient& op, int count) {
  uint32_t highest = 0;
  for (int i = 0; i < count; ++i) {
    const Json::Value v = op.ReadUntil("ID_RTO_EVENT", 10000);
    if (v.isNull()) return 0;
    highest = std::max<uint32_t>(highest, std::stoul(GetString(v, "EventCurrentId")));
  }
  return highest;
}

bool Give(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
  const QByteArray native = QFile::encodeName(path);
  return ::chown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// The file and its directory, as a restore by root leaves them.
bool GiveIds(const ServerProcess& server, uid_t uid, gid_t gid) {
  return Give(server.ConfigDir(), uid, gid, 0755) && Give(IdsPath(server), uid, gid, 0644);
}

struct Unwritable {
  const char* name;
  // Starts the server with its controller; false when the test cannot make the failure
  // here (not root).
  std::function<bool(ServerProcess&, ReadOnlyPlace&, streamsite::Site&)> start;
  std::function<bool(ServerProcess&, ReadOnlyPlace&)> deny;
  std::function<bool(ServerProcess&, ReadOnlyPlace&)> allow;
};

const Unwritable kUnwritable[] = {
    {"read_only",
     [](ServerProcess& s, ReadOnlyPlace& p, streamsite::Site& site) { return p.Isolate() && streamsite::Load(s, 1, site); },
     [](ServerProcess& s, ReadOnlyPlace& p) { return p.Make(IdsPath(s)); },
     [](ServerProcess&, ReadOnlyPlace& p) { return p.Undo(); }},
    {"not_permitted",
     [](ServerProcess& s, ReadOnlyPlace&, streamsite::Site& site) { return LoadAsNobody(s, site); },
     [](ServerProcess& s, ReadOnlyPlace&) { return GiveIds(s, 0, 0); },
     [](ServerProcess& s, ReadOnlyPlace&) { return GiveIds(s, Nobody()->pw_uid, Nobody()->pw_gid); }},
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class IdsUnwritable : public ::testing::TestWithParam<Unwritable> {};

}  // namespace

TEST_P(IdsUnwritable, AlarmsGoOnNumberedInMemoryAndTheFileCatchesUpOnceWritable) {
  ServerProcess server;
  ReadOnlyPlace place;
  streamsite::Site site;
  if (!GetParam().start(server, place, site)) GTEST_SKIP() << "needs root (and the user nobody)";
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  auto op = std::make_unique<TestClient>();
  ASSERT_TRUE(op->Connect());
  ASSERT_TRUE(op->Login("op", "pw"));
  ASSERT_TRUE(op->Send(site.subscription));
  for (int e = 1; e <= kBefore; ++e) streamsite::AppendEvent(site, 0, e);
  ASSERT_GT(ReadNumbered(*op, kBefore), 0u);

  ASSERT_TRUE(GetParam().deny(server, place));
  for (int e = kBefore + 1; e <= kBefore + kDenied; ++e) streamsite::AppendEvent(site, 0, e);
  const uint32_t highest = ReadNumbered(*op, kDenied);
  EXPECT_GT(highest, 0u) << "every alarm comes meanwhile";
  EXPECT_EQ(OnStderr(server, kFailure, 10000), 1) << server.Stderr().constData();
  EXPECT_EQ(ConsoleMarks(root, kFailure), Marks{"fault"});
  EXPECT_LT(EventNumberInFile(server), highest) << "the file lags behind";

  // No further event is needed for the file to catch up.
  ASSERT_TRUE(GetParam().allow(server, place));
  EXPECT_EQ(OnStderr(server, kRecovery, 10000), 1) << server.Stderr().constData();
  EXPECT_EQ(ConsoleMarks(root, kRecovery), Marks{"recovered"});
  EXPECT_GE(EventNumberInFile(server), highest);
  EXPECT_EQ(OnStderr(server, kFailure), 1) << "once per run of failures";

  // A crash now repeats no number.
  op.reset();
  server.Kill9();
  ASSERT_TRUE(server.Start());
  op = std::make_unique<TestClient>();
  ASSERT_TRUE(op->Connect());
  ASSERT_TRUE(op->Login("op", "pw"));
  ASSERT_TRUE(op->Send(site.subscription));
  streamsite::AppendEvent(site, 0, kBefore + kDenied + 1);
  Json::Value next;  // after the replay of the ring
  for (next = op->ReadUntil("ID_RTO_EVENT", 10000); !next.isNull(); next = op->ReadUntil("ID_RTO_EVENT", 10000))
    if (streamsite::NumberOf(GetString(next, "EventParametrs")) == kBefore + kDenied + 1) break;
  ASSERT_FALSE(next.isNull());
  EXPECT_GT(std::stoul(GetString(next, "EventCurrentId")), highest);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, IdsUnwritable, ::testing::ValuesIn(kUnwritable),
                         [](const auto& i) { return std::string(i.param.name); });
