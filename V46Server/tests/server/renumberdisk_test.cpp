// A controller renumbered on a nearly full disk: the server holds what both of its files
// hold, never one file's number and the other's objects, and a change confirmed after it
// survives a restart.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <cstring>
#include <set>
#include <string>

#include "controllerserver.h"
#include "registryfile.h"
#include "smalldisk.h"

using JsonFrame::GetString;
using servertest::kAdmin;
using servertest::Obj;

namespace {

constexpr int kObjects = 301;  // a zone and 300 detectors: RtoConfig.cfg of about 107 KiB
constexpr qint64 kPage = 4096;
constexpr qint64 kDiskBytes = 1024 * 1024;
constexpr int kHeader = 44, kEntry = 363;  // RtoConfig.cfg: header, then one record an object

qint64 Pages(qint64 bytes) { return (bytes + kPage - 1) / kPage * kPage; }

Json::Value NoLinkEntry(int serial) {
  Json::Value entry = servertest::Entry(serial, 0);
  entry["Connection_Type"] = "Нет";
  return entry;
}

QByteArray ConfigFile(int serial) {
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"]["0"] = NoLinkEntry(serial);
  cfg["Protocol"] = Obj({{"Protocol", "Protocol"}, {"CurrentProtocolFile", ""}, {"PeriodDays", "1"}, {"PeriodRecords", "1000"}});
  // Log lines reach the console, so that it learns of a refused change.
  cfg["LoggerConfig"] = Obj({{"OnOff", "1"}, {"BcpProtocolOnOff", "0"}, {"Level", "2"}, {"RecordOnOff", "1"},
                             {"LogFileName", "Log.txt"}});
  return QByteArray::fromStdString(JsonFrame::StyledText(cfg));
}

// The controllers listed, the controllers the objects name (as parent and in their
// detector ids) and the protocol file length.
struct Held {
  std::set<std::string> listed;
  std::set<std::string> owners;
  std::string periodRecords;
  bool operator==(const Held& o) const { return listed == o.listed && owners == o.owners && periodRecords == o.periodRecords; }
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
  out << "listed";
  for (const std::string& s : h.listed) out << " " << s;
  out << ", objects of";
  for (const std::string& s : h.owners) out << " " << s;
  return out << ", PeriodRecords " << h.periodRecords;
}

std::set<std::string> Listed(const Json::Value& list) {
  std::set<std::string> serials;
  for (const std::string& key : list.isObject() ? list.getMemberNames() : std::vector<std::string>{})
    serials.insert(GetString(list[key], "serial_number"));
  return serials;
}

Held HeldByServer(TestClient& root) {
  Held h;
  h.listed = Listed(root.Request("ID_GET_BCP_LIST", Json::Value(), 10000)["Devices_list"]);
  const Json::Value all = root.Request("ID_GET_ALLRTO_LIST", Json::Value(), 20000)["RtoList"];
  for (const std::string& key : all.getMemberNames()) {
    const Json::Value& rto = all[key]["RTO"];
    h.owners.insert(rto["PARENT_BCP"].asString());
    const std::string tco = rto["TCO_ID"].asString();
    if (!tco.empty()) h.owners.insert(tco.substr(0, tco.find(' ')));
  }
  h.periodRecords = GetString(root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"], "PeriodRecords");
  return h;
}

Held HeldInFiles(const ServerProcess& server) {
  Held h;
  Json::Value cfg;
  if (JsonFrame::Parse(server.ReadFile("Config/ServerConfig.cfg").toStdString(), cfg)) {
    h.listed = Listed(JsonFrame::Member(cfg, "Devices_list"));
    h.periodRecords = GetString(JsonFrame::Member(cfg, "Protocol"), "PeriodRecords");
  }
  const QByteArray objects = server.ReadFile("Config/RtoConfig.cfg");
  int32_t count = -1;
  if (objects.size() >= kHeader) std::memcpy(&count, objects.constData() + 36, 4);
  if (count < 0 || objects.size() != kHeader + kEntry * count) return h;
  for (int i = 0; i < count; ++i) {
    const char* e = objects.constData() + kHeader + kEntry * i;
    uint32_t parent = 0;
    uint16_t tcoBcp = 0;
    std::memcpy(&parent, e + 8, 4);
    std::memcpy(&tcoBcp, e + 13, 2);
    h.owners.insert(std::to_string(parent));
    if (e[12] == 1) h.owners.insert(std::to_string(tcoBcp));  // a detector
  }
  return h;
}

// True once a forwarded log line holding `text` reaches the console.
bool ToldInLog(TestClient& root, const std::string& text) {
  for (Json::Value line; !(line = root.ReadUntil("ID_LOG_RECORD", 5000)).isNull();)
    if (GetString(line, "LogRecord").find(text) != std::string::npos) return true;
  return false;
}

struct Room {
  const char* what;
  qint64 bytes;   // free when the renumber comes
  bool applied;   // whether the renumber fits
};

}  // namespace

TEST(RenumberOnAFullDisk, BothFilesHoldItOrNeitherAndALaterChangeSurvivesARestart) {
  const QByteArray objects = MakeRegistryFile({101}, kObjects);
  const qint64 config = ConfigFile(201).size();
  const Room rooms[] = {
      {"room for the new objects alone", Pages(objects.size()), false},
      {"room for both new files, not for another copy of them", Pages(objects.size()) + Pages(config) + 3 * kPage, true},
  };
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.what);
    ServerProcess server;
    SmallDisk disk;
    if (!disk.Mount(server.ConfigDir(), kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
    server.WriteFile("Config/ServerConfig.cfg", ConfigFile(101));
    server.WriteFile("Config/RtoConfig.cfg", objects);
    ASSERT_TRUE(server.Start());
    TestClient root;
    ASSERT_TRUE(root.Connect());
    ASSERT_TRUE(root.LoginRoot(kAdmin));

    ASSERT_TRUE(disk.LeaveFree(room.bytes));
    ASSERT_TRUE(root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "101"}, {"NEW_NUMBER", "201"}})));
    const std::string serial = room.applied ? "201" : "101";
    const Held renumbered{{serial}, {serial}, "1000"};
    EXPECT_EQ(HeldByServer(root), renumbered);
    EXPECT_EQ(HeldInFiles(server), renumbered);
    if (!room.applied) {
      EXPECT_TRUE(ToldInLog(root, "not renumbered"));
    }

    // With room again: a controller more and another protocol length, each read back.
    disk.Free();
    Json::Value add = NoLinkEntry(102);
    add["command"] = "add";
    ASSERT_TRUE(root.SendSignature("BCP_CONFIG", add));
    ASSERT_FALSE(root.ReadUntil("ID_GET_BCP_LIST", 5000).isNull());
    ASSERT_TRUE(root.SendSignature("ID_SET_PROTOCOL_PARAMS", Obj({{"Protocol", "Protocol"}, {"PeriodDays", "1"},
                                                                  {"PeriodRecords", "777"}})));
    const Held later{{serial, "102"}, {serial}, "777"};
    ASSERT_EQ(HeldByServer(root), later);
    root.Close();
    ASSERT_EQ(server.Stop(SIGTERM), 0);

    ASSERT_TRUE(server.Start());
    TestClient again;
    ASSERT_TRUE(again.Connect());
    ASSERT_TRUE(again.LoginRoot(kAdmin));
    EXPECT_EQ(HeldByServer(again), later);
    EXPECT_EQ(HeldInFiles(server), later);
    EXPECT_EQ(QDir(server.ConfigDir()).entryList({"FilesTogether.journal*"}), QStringList());
    again.Close();
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}

// A renumber whose objects cannot take their new file (a directory stands in its place):
// the start after a kill cannot finish it, says so on standard error and in the log, and
// does not supervise with a controller list and objects that disagree; once the way is
// free the next start finishes it.
TEST(RenumberOnAFullDisk, AStartThatCannotFinishItRefusesToRunOnTheMixedPair) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigFile(101));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile({101}, kObjects));
  ASSERT_TRUE(server.Start());
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot(kAdmin));
  const QString objects = server.ConfigDir() + "/RtoConfig.cfg";
  ASSERT_TRUE(QFile::remove(objects));
  ASSERT_TRUE(QDir().mkpath(objects + "/in-the-way"));
  ASSERT_TRUE(root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "101"}, {"NEW_NUMBER", "201"}})));
  ASSERT_FALSE(root.Request("ID_PING").isNull());
  server.Kill9();

  const QByteArray refusal = "the controller list and the objects disagree";
  EXPECT_NE(server.RunToEnd({}), 0);
  EXPECT_TRUE(server.Stderr().contains(refusal)) << server.Stderr().constData();
  EXPECT_TRUE(server.Stderr().contains("cannot be finished")) << server.Stderr().constData();
  const QByteArray log = server.ReadFile("Log/Log.txt");
  EXPECT_TRUE(log.contains(refusal)) << log.constData();
  EXPECT_TRUE(log.contains("cannot be finished")) << log.constData();

  ASSERT_TRUE(QDir(objects).removeRecursively());
  ASSERT_TRUE(server.Start());
  TestClient again;
  ASSERT_TRUE(again.Connect());
  ASSERT_TRUE(again.LoginRoot(kAdmin));
  const Held renumbered{{"201"}, {"201"}, "1000"};
  EXPECT_EQ(HeldByServer(again), renumbered);
  EXPECT_EQ(HeldInFiles(server), renumbered);
  again.Close();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
