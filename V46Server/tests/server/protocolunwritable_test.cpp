// Protocol files the server cannot write while alarms flow (a full disk, a directory it may
// not write, a read-only file system): the alarms reach the workstations as ever, the
// failure is said once on standard error and to the console, the lines wait in memory, and
// once the files can be written again every line is in its file, once and in order.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "controllerserver.h"
#include "problemwatch.h"
#include "readonlyplace.h"
#include "smalldisk.h"

using servertest::ConsoleMarks;
using servertest::Obj;
using servertest::LoadAsNobody;
using servertest::Nobody;
using servertest::OnStderr;
using servertest::ReadAlarms;

namespace {

constexpr qint64 kFilesBytes = 256 * 1024;  // the files, the protocol and the log
constexpr qint64 kRingBytes = 8 + 1000 * 1040;
constexpr int kBefore = 3;   // alarms while the files can be written
constexpr int kDenied = 40;  // and while they cannot
const char kFailure[] = ".txt cannot be written (";
const char kRecovery[] = ".txt can be written again";
using Marks = std::vector<std::string>;

QString ProtocolDir(const ServerProcess& server) { return server.ConfigDir() + "/Protocol"; }

// The protocol files in the order they were begun: by the time in the name, then by the
// number after it ("dd.MM.yyyy_hh-mm-ss", "..._2", "..._10").
QStringList FilesInOrder(const ServerProcess& server) {
  QStringList files = QDir(ProtocolDir(server)).entryList({"*.txt"}, QDir::Files);
  const auto key = [](const QString& name) {
    const QString base = name.chopped(4);
    const QDateTime begun = QDateTime::fromString(base.left(19), "dd.MM.yyyy_hh-mm-ss");
    return std::make_pair(begun.toMSecsSinceEpoch(), base.size() > 20 ? base.mid(20).toInt() : 1);
  };
  std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return key(a) < key(b); });
  return files;
}

// The controller's running numbers of the protocol lines of its events (in the parameter
// after the tab), file after file.
std::vector<long> ProtocolNumbers(const ServerProcess& server) {
  std::vector<long> numbers;
  for (const QString& file : FilesInOrder(server))
    for (const QByteArray& line : server.ReadFile("Config/Protocol/" + file).split('\n')) {
      const long number = streamsite::NumberOf(line.mid(line.lastIndexOf('\t') + 1).toStdString());
      if (line.contains('\t') && number >= 0) numbers.push_back(number);
    }
  return numbers;
}

std::vector<long> OneTo(int last) {
  std::vector<long> numbers;
  for (int n = 1; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

bool GiveProtocolDir(const ServerProcess& server, uid_t uid, gid_t gid) {
  const QByteArray path = QFile::encodeName(ProtocolDir(server));
  return ::chown(path.constData(), uid, gid) == 0 && ::chmod(path.constData(), 0755) == 0;
}

struct Means {
  SmallDisk disk;
  ReadOnlyPlace place;
};

struct Unwritable {
  const char* name;
  // Starts the server with its controller; false when the test cannot make the failure
  // here (not root).
  std::function<bool(ServerProcess&, Means&, streamsite::Site&)> start;
  std::function<bool(ServerProcess&, Means&)> deny;
  std::function<bool(ServerProcess&, Means&)> allow;
};

const Unwritable kUnwritable[] = {
    {"disk_full",
     [](ServerProcess& s, Means& m, streamsite::Site& site) {
       return m.disk.Mount(s.ConfigDir(), kFilesBytes + kRingBytes) && streamsite::Load(s, 1, site);
     },
     [](ServerProcess&, Means& m) { return m.disk.Fill(); },
     [](ServerProcess&, Means& m) {
       m.disk.Free();
       return true;
     }},
    // The directory given to root (a restore as root); the server runs as its own user.
    {"not_permitted",
     [](ServerProcess& s, Means&, streamsite::Site& site) { return LoadAsNobody(s, site); },
     [](ServerProcess& s, Means&) { return GiveProtocolDir(s, 0, 0); },
     [](ServerProcess& s, Means&) { return GiveProtocolDir(s, Nobody()->pw_uid, Nobody()->pw_gid); }},
    {"read_only",
     [](ServerProcess& s, Means& m, streamsite::Site& site) { return m.place.Isolate() && streamsite::Load(s, 1, site); },
     [](ServerProcess& s, Means& m) { return m.place.Make(ProtocolDir(s)); },
     [](ServerProcess&, Means& m) { return m.place.Undo(); }},
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class ProtocolUnwritable : public ::testing::TestWithParam<Unwritable> {};

}  // namespace

TEST_P(ProtocolUnwritable, AlarmsGoOnAndEveryLineReachesItsFileOnceWritable) {
  ServerProcess server;
  Means means;
  streamsite::Site site;
  if (!GetParam().start(server, means, site)) GTEST_SKIP() << "needs root (and the user nobody)";
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  // A new file every four lines: the lines kept meanwhile belong to several files.
  root.SendSignature("ID_SET_PROTOCOL_PARAMS", Obj({{"Protocol", "Protocol"}, {"PeriodDays", "1"}, {"PeriodRecords", "4"}}));
  ASSERT_EQ(root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"]["PeriodRecords"].asString(), "4");
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  ASSERT_TRUE(op.Send(site.subscription));
  for (int e = 1; e <= kBefore; ++e) streamsite::AppendEvent(site, 0, e);
  ASSERT_EQ(ReadAlarms(op, kBefore).size(), static_cast<size_t>(kBefore));
  ASSERT_TRUE(WaitUntil([&] { return ProtocolNumbers(server) == OneTo(kBefore); }, 10000));

  ASSERT_TRUE(GetParam().deny(server, means));
  for (int e = kBefore + 1; e <= kBefore + kDenied; ++e) streamsite::AppendEvent(site, 0, e);
  EXPECT_EQ(ReadAlarms(op, kDenied).size(), static_cast<size_t>(kDenied)) << "every alarm comes meanwhile";
  EXPECT_EQ(OnStderr(server, kFailure, 10000), 1) << server.Stderr().constData();
  EXPECT_EQ(ConsoleMarks(root, kFailure), Marks{"fault"});
  EXPECT_LT(ProtocolNumbers(server).size(), static_cast<size_t>(kBefore + kDenied)) << "the files took no line";

  ASSERT_TRUE(GetParam().allow(server, means));
  EXPECT_EQ(OnStderr(server, kRecovery, 10000), 1) << server.Stderr().constData();
  EXPECT_EQ(ConsoleMarks(root, kRecovery), Marks{"recovered"});
  const int last = kBefore + kDenied + 1;
  streamsite::AppendEvent(site, 0, last);
  EXPECT_EQ(ReadAlarms(op, 1).size(), 1u);
  std::vector<long> inFiles;
  EXPECT_TRUE(WaitUntil([&] { return (inFiles = ProtocolNumbers(server)).size() >= static_cast<size_t>(last); }, 10000));
  EXPECT_EQ(inFiles, OneTo(last)) << "every line once, in order, in the files";
  EXPECT_EQ(OnStderr(server, kFailure), 1) << "once per run of failures";
  EXPECT_EQ(OnStderr(server, kRecovery), 1);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProtocolUnwritable, ::testing::ValuesIn(kUnwritable),
                         [](const auto& i) { return std::string(i.param.name); });
