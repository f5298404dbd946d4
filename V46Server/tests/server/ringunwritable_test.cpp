// A ring file the server cannot write (owned by root after a start as root, a disk without
// room for it, a file without blocks on a full disk) holds no alarm back and does not stop
// the polling: the alarms come as they happen, the controller lets go of its records, the
// console's counts go on and a controller that stops answering is shown lost. The failure
// is said once on standard error and to the console; once the file can be written again it
// holds what the ring in memory holds.
#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <functional>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "controllerserver.h"
#include "problemwatch.h"
#include "smalldisk.h"

using JsonFrame::GetString;
using servertest::OnStderr;
using servertest::ReadAlarms;
using servertest::StatusOf;
using servertest::ToldToConsole;

namespace {

constexpr qint64 kFilesBytes = 256 * 1024;  // the files, the protocol and the log
constexpr qint64 kRingBytes = 8 + 1000 * 1040;
constexpr int kEvents = 40;
const char kFailure[] = "SaveProtQue.dat cannot be written (";
const char kRecovery[] = "SaveProtQue.dat can be written again";

// The event numbers the ring file names, tail to head; empty unless the file is whole and
// every slot holds the event of its own number.
std::vector<uint32_t> RingNumbers(const QByteArray& file) {
  std::vector<uint32_t> numbers;
  if (file.size() != kRingBytes) return {};
  int32_t head = 0, tail = 0;
  std::memcpy(&head, file.constData(), 4);
  std::memcpy(&tail, file.constData() + 4, 4);
  if (head < 0 || head >= 1000 || tail < 0 || tail >= 1000) return {};
  for (int32_t k = tail; k != head; k = (k + 1) % 1000) {
    const char* slot = file.constData() + 8 + k * 1040;
    uint32_t number = 0;
    std::memcpy(&number, slot + 8, 4);
    Json::Value message;
    const char* text = slot + 12;
    if (!JsonFrame::Parse(text, std::find(text, text + 1024, '\0'), message) ||
        GetString(message, "EventCurrentId") != std::to_string(number))
      return {};
    numbers.push_back(number);
  }
  return numbers;
}

// What the ring in memory holds: the replay a new subscriber gets from the mark 1 on.
std::vector<uint32_t> MemoryNumbers(const streamsite::Site& site) {
  TestClient op;
  if (!op.Connect() || !op.Login("op", "pw")) return {};
  Json::Value subscription = site.subscription;
  subscription["LastEventMessageId"] = "1";
  op.Send(subscription);
  op.SendSignature("ID_PING");  // its answer comes after the replay
  std::vector<uint32_t> numbers;
  for (Json::Value m = op.Read(10000); !m.isNull() && GetString(m, "Signature") != "ID_PING"; m = op.Read(10000))
    if (GetString(m, "Signature") == "ID_RTO_EVENT") numbers.push_back(std::stoul(GetString(m, "EventCurrentId")));
  return numbers;
}

// Event number 1 is not replayed: the two are compared above it.
std::vector<uint32_t> Above1(std::vector<uint32_t> numbers) {
  numbers.erase(std::remove(numbers.begin(), numbers.end(), 1u), numbers.end());
  return numbers;
}

bool SetOwner(const ServerProcess& server, uid_t uid, gid_t gid) {
  const QByteArray path = QFile::encodeName(server.ConfigDir() + "/SaveProtQue.dat");
  return ::chown(path.constData(), uid, gid) == 0 && ::chmod(path.constData(), 0644) == 0;
}

struct Unwritable {
  const char* name;
  // Starts the server with a ring file it cannot write; false when the test cannot make
  // that here (not root).
  std::function<bool(ServerProcess&, SmallDisk&, streamsite::Site&)> deny;
  std::function<bool(ServerProcess&, SmallDisk&)> allow;
  bool watchLoss;  // a controller's loss is watched too (it takes about 18 s)
};

// The server once ran as root: the ring it left is root's; now it runs as its own user.
bool OwnedByRoot(ServerProcess& server, SmallDisk&, streamsite::Site& site) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody || !streamsite::Load(server, 1, site)) return false;
  for (int e = 1; e <= 5; ++e) streamsite::AppendEvent(site, 0, e);
  if (!WaitUntil([&] { return RingNumbers(server.ReadFile("Config/SaveProtQue.dat")).size() == 5; }, 10000) ||
      server.Stop(SIGTERM) != 0 || !server.RunAs(nobody->pw_uid, nobody->pw_gid) || !SetOwner(server, 0, 0))
    return false;
  return server.Start();
}

bool OwnedByTheServer(ServerProcess& server, SmallDisk&) {
  const passwd* nobody = ::getpwnam("nobody");
  return SetOwner(server, nobody->pw_uid, nobody->pw_gid);
}

bool NoRoom(ServerProcess& server, SmallDisk& disk, streamsite::Site& site) {
  return disk.Mount(server.ConfigDir(), kFilesBytes) && streamsite::Load(server, 1, site);
}

// A file of the whole size whose blocks were never taken (a restore, an older server).
bool WithoutBlocks(ServerProcess& server, SmallDisk& disk, streamsite::Site& site) {
  if (!disk.Mount(server.ConfigDir(), kFilesBytes)) return false;
  QFile ring(server.ConfigDir() + "/SaveProtQue.dat");
  return ring.open(QIODevice::WriteOnly) && ring.resize(kRingBytes) && streamsite::Load(server, 1, site);
}

bool Room(ServerProcess&, SmallDisk& disk) { return disk.Resize(kFilesBytes + kRingBytes); }

const Unwritable kUnwritable[] = {
    {"owned_by_root", OwnedByRoot, OwnedByTheServer, true},
    {"no_room_for_the_file", NoRoom, Room, false},
    {"file_without_blocks", WithoutBlocks, Room, false},
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class RingUnwritable : public ::testing::TestWithParam<Unwritable> {};

}  // namespace

TEST_P(RingUnwritable, AlarmsAndPollingGoOnAndTheFileCatchesUpOnceWritable) {
  ServerProcess server;
  SmallDisk disk;
  streamsite::Site site;
  if (!GetParam().deny(server, disk, site)) GTEST_SKIP() << "needs root (and the user nobody)";
  const ctlsim::Simulator& sim = *site.sims[0];
  ASSERT_GE(OnStderr(server, kFailure, 10000), 1) << server.Stderr().constData();
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  ASSERT_TRUE(op.Send(site.subscription));

  const size_t letGoBefore = sim.EventCursor();
  for (int e = 1; e <= kEvents; ++e) streamsite::AppendEvent(site, 0, 100 + e);
  EXPECT_EQ(ReadAlarms(op, kEvents).size(), static_cast<size_t>(kEvents)) << "every alarm comes meanwhile";
  EXPECT_TRUE(WaitUntil([&] { return sim.EventCursor() == letGoBefore + kEvents; }, 10000))
      << "the controller let go of " << sim.EventCursor() - letGoBefore;

  // The polling goes on: the console's counts grow and the link is shown as it is.
  const int exchanges = std::stoi("0" + GetString(StatusOf(root, 101), "TRANSACTIONS"));
  EXPECT_TRUE(WaitUntil([&] { return std::stoi("0" + GetString(StatusOf(root, 101), "TRANSACTIONS")) > exchanges + 2; },
                        10000));
  EXPECT_EQ(GetString(StatusOf(root, 101), "CONNECT"), "Есть");
  if (GetParam().watchLoss) {
    ctlsim::Faults silent;
    silent.drop = true;
    site.sims[0]->SetFaults(silent);
    const Json::Value lost = op.ReadUntil("ID_HARDWARE_CONNECTION", 60000);
    EXPECT_EQ(GetString(lost, "CONNECTION_STATUS"), "Error");
    EXPECT_EQ(GetString(StatusOf(root, 101), "CONNECT"), "Нет");
    site.sims[0]->ClearFaults();
    EXPECT_EQ(GetString(op.ReadUntil("ID_HARDWARE_CONNECTION", 20000), "CONNECTION_STATUS"), "OK");
  }
  // Said once, the console told at its login.
  EXPECT_EQ(OnStderr(server, kFailure), 1);
  EXPECT_EQ(ToldToConsole(root, kFailure), 1);

  ASSERT_TRUE(GetParam().allow(server, disk));
  ASSERT_EQ(OnStderr(server, kRecovery, 10000), 1) << server.Stderr().constData();
  EXPECT_EQ(ToldToConsole(root, kRecovery), 1);
  const std::vector<uint32_t> caughtUp = Above1(RingNumbers(server.ReadFile("Config/SaveProtQue.dat")));
  EXPECT_GE(caughtUp.size(), static_cast<size_t>(kEvents - 1));  // less event 1
  EXPECT_EQ(caughtUp, MemoryNumbers(site)) << "the file holds what the ring in memory holds";

  // And it takes the next events as they come.
  streamsite::AppendEvent(site, 0, 100 + kEvents + 1);
  EXPECT_EQ(ReadAlarms(op, 1).size(), 1u);
  std::vector<uint32_t> inFile;
  EXPECT_TRUE(WaitUntil([&] { return (inFile = Above1(RingNumbers(server.ReadFile("Config/SaveProtQue.dat")))).size() ==
                                     caughtUp.size() + 1; }, 10000));
  EXPECT_EQ(inFile, MemoryNumbers(site));
  EXPECT_EQ(OnStderr(server, kFailure), 1) << "once per run of failures";
  EXPECT_EQ(OnStderr(server, kRecovery), 1);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, RingUnwritable, ::testing::ValuesIn(kUnwritable),
                         [](const auto& i) { return std::string(i.param.name); });

// A ring the server may not even read would be written over with this run's events once it
// could be written: it is kept aside, and the server makes a ring of its own.
TEST(RingUnreadable, IsKeptAsideAndANewOneMade) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  QByteArray ring(kRingBytes, '\0');
  ring[8 + 12] = '{';  // something of its own to recognise
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(servertest::kAdmin, {}));
  server.WriteFile("Config/SaveProtQue.dat", ring);
  ASSERT_TRUE(server.RunAs(nobody->pw_uid, nobody->pw_gid));
  const QByteArray path = QFile::encodeName(server.ConfigDir() + "/SaveProtQue.dat");
  ASSERT_EQ(::chown(path.constData(), 0, 0), 0);
  ASSERT_EQ(::chmod(path.constData(), 0600), 0);
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(WaitUntil([&] {
    server.TakeOutput();
    return server.Stderr().contains("SaveProtQue.dat cannot be read, kept as ");
  }, 10000)) << server.Stderr().constData();
  EXPECT_EQ(server.ReadFile("Config/SaveProtQue.dat.bad"), ring);
  struct stat st {};
  ASSERT_EQ(::stat(path.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid) << "a ring of the server's own";
  EXPECT_EQ(st.st_size, kRingBytes);
  EXPECT_FALSE(server.Stderr().contains(kFailure));
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
