// The server on a small disk that fills up: every request that rewrites a file is answered
// as failed where the protocol has a failure answer, leaves every file byte for byte as it
// was (but the counters of IDs.dat, which only go up, written in place) and leaves the
// server holding what the files hold; once there is room again, a restart serves everything
// saved before. The event ring, too big for the disk, is never created in part.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>

#include "controllerserver.h"
#include "ctlsim.h"
#include "registryfile.h"
#include "smalldisk.h"
#include "streamsite.h"
#include "usersfile.h"

using JsonFrame::GetString;
using servertest::Entry;
using servertest::kAdmin;
using servertest::Obj;

namespace {

constexpr qint64 kDiskBytes = 256 * 1024;  // room for the files, not for the 1 MB event ring
constexpr qint64 kRingBytes = 8 + 1000 * 1040;

// A controller with one zone and two detectors: the objects the registry file gives it
// beforehand (its zone 1 and detector 1) are then not in its configuration.
Json::Value Scenario(int serial) {
  Json::Value s;
  JsonFrame::Parse(R"({
    "events_per_reply": 8, "clock": "host",
    "words": [ { "id": 128, "text": "Склад" } ],
    "zones": [ { "number": "2", "word": 128 } ],
    "detectors": [
      { "id": 2, "zone": "2", "type": 1, "number": "2.1", "word": 0, "state": 257 },
      { "id": 3, "zone": "2", "type": 3, "number": "2.2", "word": 0, "state": 769 }
    ]
  })", s);
  s["serial"] = serial;
  return s;
}

// The counters of IDs.dat: object id, unused, event number.
std::vector<uint32_t> Counters(const QByteArray& ids) {
  std::vector<uint32_t> counters(3, 0);
  if (ids.size() == 12) std::memcpy(counters.data(), ids.constData(), 12);
  return counters;
}

// Every file below `dir` but the filler, with its content; IDs.dat is left out when
// `withCounters` is false.
std::map<QString, QByteArray> Files(const QString& dir, bool withCounters = true) {
  std::map<QString, QByteArray> files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileName() == SmallDisk::kFiller || (!withCounters && it.fileName() == "IDs.dat")) continue;
    QFile f(path);
    files[QDir(dir).relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
  }
  return files;
}

std::string Names(const std::map<QString, QByteArray>& files) {
  std::string names;
  for (const auto& f : files) names += f.first.toStdString() + " (" + std::to_string(f.second.size()) + ") ";
  return names;
}

// What the server holds of its files' content, as a console sees it. Left out: what changes
// without a request (link states, versions, thread ids, the words the controllers hold,
// object states, the current protocol file, which follows the events).
Json::Value Held(TestClient& root) {
  Json::Value held(Json::objectValue);
  Json::Value list = root.Request("ID_GET_BCP_LIST");
  for (const char* key : {"CntZone", "CntTco", "CntNoActualRto", "RTOConfigDataSave"}) held[key] = list[key];
  for (const std::string& key : list["Devices_list"].getMemberNames()) {
    Json::Value entry = list["Devices_list"][key];
    entry.removeMember("ID_BCP");
    entry.removeMember("VERSION");
    held["Devices_list"][key] = entry;
  }
  held["Users_list"] = root.Request("ID_GET_USERS_LIST")["Users_list"];
  const Json::Value objects = root.Request("ID_GET_ALLRTO_LIST", Json::Value(), 10000)["RtoList"];
  for (const std::string& key : objects.getMemberNames())
    for (const char* member : {"ID", "PARENT_BCP", "TCO_ID", "FriendlyName"})
      held["RtoList"][key][member] = objects[key]["RTO"][member];
  held["Protocol"] = root.Request("ID_GET_PROTOCOL_PARAMS")["Protocol"];
  held["Protocol"].removeMember("CurrentProtocolFile");
  Json::Value log = root.Request("ID_GET_LOG_STATUS");
  log.removeMember("VERSION");
  held["Log"] = log;
  return held;
}

class FullDiskTest : public servertest::ControllerServer {
 protected:
  // The server is started by the test, on the small disk.
  void SetUp() override {}

  bool LoginAdmin(const std::string& password) {
    TestClient c;
    return c.Connect() && c.Login("admin", password);
  }

  SmallDisk disk;
};

// A rewriting request and the failure answer it gets (none: an empty Signature).
struct Rewrite {
  const char* what;
  Json::Value request;
  std::string answer;
  std::function<void(const Json::Value&)> check;
};

}  // namespace

TEST_F(FullDiskTest, RewritesFailWholeAndARestartServesWhatWasSaved) {
  if (!disk.Mount(server.ConfigDir(), kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  ctlsim::Simulator first(Scenario(101)), second(Scenario(102));
  ASSERT_TRUE(first.StartUdp(0));
  ASSERT_TRUE(second.StartUdp(0));
  Json::Value config(Json::objectValue);
  config["Devices_list"]["0"] = Entry(101, first.UdpPort());
  config["Devices_list"]["1"] = Entry(102, second.UdpPort());
  config["Protocol"] = Obj({{"Protocol", "Protocol"}, {"CurrentProtocolFile", ""}, {"PeriodDays", "1"}, {"PeriodRecords", "1000"}});
  config["LoggerConfig"] = Obj({{"OnOff", "0"}, {"BcpProtocolOnOff", "0"}, {"Level", "2"}, {"RecordOnOff", "1"},
                                {"LogFileName", "Log.txt"}});
  server.WriteFile("Config/ServerConfig.cfg", QByteArray::fromStdString(JsonFrame::StyledText(config)));
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {{"op", "pw", 5}}));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile({101}, 2));
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot(kAdmin));

  // Saved while there is room: a configuration merge, an event, an operator more.
  Load(101);
  TestClient op;
  SubscribeAll(op);
  first.AppendEvent(Obj({{"object_type", 2}, {"tco", 2}, {"event", 260}}));
  ASSERT_EQ(GetString(op.ReadUntil("ID_RTO_EVENT", 5000), "EventCurrentId"), "2");  // the first number
  Json::Value users(Json::objectValue);
  users["0"] = Obj({{"Login", "op"}, {"Password", "pw"}, {"BcpUserId", "5"}});
  users["1"] = Obj({{"Login", "op2"}, {"Password", "pw2"}, {"BcpUserId", "6"}});
  root.SendSignature("ID_SAVE_USERS_LIST", Obj({{"Users_list", users}}));
  // The name of the first protocol file reaches the configuration within a second.
  ASSERT_TRUE(WaitUntil([&] {
    Json::Value saved;
    return JsonFrame::Parse(server.ReadFile("Config/ServerConfig.cfg").toStdString(), saved) &&
           !GetString(saved["Protocol"], "CurrentProtocolFile").empty();
  }, 10000));
  // The ring does not fit: no part of it is made, the disk keeps its room, one line says so.
  const QByteArray ringFailed = "SaveProtQue.dat cannot be written";
  ASSERT_TRUE(WaitUntil([&] { return server.ReadFile("Log/Log.txt").contains(ringFailed); }, 10000));
  for (const auto& f : Files(server.ConfigDir())) EXPECT_FALSE(f.first.startsWith("SaveProtQue")) << Names(Files(server.ConfigDir()));
  EXPECT_GT(disk.FreeBytes(), kDiskBytes / 2);
  const Json::Value held = Held(root);
  ASSERT_EQ(held["Users_list"].size(), 2u);
  ASSERT_EQ(held["CntNoActualRto"].asString(), "2");  // the zone and detector 1 of the registry file
  const std::map<QString, QByteArray> files = Files(server.ConfigDir(), false);
  const std::vector<uint32_t> counters = Counters(server.ReadFile("Config/IDs.dat"));
  // Object ids only go up; the event counter, a block ahead, down to the exact last number
  // at a clean stop, never below the one event numbered.
  const auto countersNotDown = [&](const std::string& when) {
    const std::vector<uint32_t> now = Counters(server.ReadFile("Config/IDs.dat"));
    EXPECT_GE(now[0], counters[0]) << when;
    EXPECT_GE(now[2], 2u) << when;
  };

  ASSERT_TRUE(disk.Fill());
  const auto command = [](Json::Value entry, const char* what) {
    entry["Signature"] = "BCP_CONFIG";
    entry["command"] = what;
    return entry;
  };
  const Rewrite rewrites[] = {
      {"administrator password", Obj({{"Signature", "ID_SET_ADMIN_PASSWORD"}, {"Password", "changed"}}),
       "ID_SET_ADMIN_PASSWORD", [](const Json::Value& r) { EXPECT_EQ(GetString(r, "result"), "Error"); }},
      {"users list", Obj({{"Signature", "ID_SAVE_USERS_LIST"}, {"Users_list", Obj({{"0", users["1"]}})}}),
       "ID_SAVE_USERS_LIST", [](const Json::Value& r) { EXPECT_EQ(GetString(r, "result"), "Error"); }},
      {"controller added", command(Entry(103, 9998), "add"), "ID_GET_BCP_LIST", nullptr},
      {"controller edited", command(Entry(102, 9999), "edit"), "ID_GET_BCP_LIST", nullptr},
      {"controller deleted", command(Entry(101, first.UdpPort()), "delete"), "ID_GET_BCP_LIST", nullptr},
      {"controller renumbered", Obj({{"Signature", "ID_CHANGE_BCP_NUMBER"}, {"OLD_NUMBER", "101"}, {"NEW_NUMBER", "105"}}),
       "", nullptr},
      {"objects no longer there removed", Obj({{"Signature", "ID_DELETE_NOT_EXIST_RTO"}, {"serial_number", "101"}}),
       "ID_PORCESS_CONFIG_LOADING_END", [](const Json::Value& r) { EXPECT_EQ(GetString(r, "CntNoActualRto"), "2"); }},
      {"configuration merged", command(Obj({{"serial_number", "102"}}), "load_configuration"),
       "ID_PORCESS_CONFIG_LOADING_END",
       [](const Json::Value& r) {  // read, but not kept: told as not read
         EXPECT_EQ(GetString(r, "Result"), "Error");
         EXPECT_EQ(GetString(r, "serial_number"), "102");
       }},
      {"protocol settings", Obj({{"Signature", "ID_SET_PROTOCOL_PARAMS"}, {"Protocol", "Other"}, {"PeriodDays", "7"},
                                 {"PeriodRecords", "500"}}),
       "", nullptr},
      {"log settings", Obj({{"Signature", "ID_SET_LOG_STATUS"}, {"OnOff", "1"}, {"BcpProtocolOnOff", "1"}, {"Level", "4"},
                            {"RecordOnOff", "0"}, {"LogFileName", "Other.txt"}}),
       "", nullptr},
      {"demo object list", Obj({{"Signature", "ID_SAVE_ALLRTO_LIST_DEMO"}}), "ID_SAVE_ALLRTO_LIST_DEMO",
       [](const Json::Value& r) { EXPECT_EQ(GetString(r, "result"), "Error"); }},
  };
  for (const Rewrite& r : rewrites) {
    ASSERT_TRUE(root.Send(r.request)) << r.what;
    if (!r.answer.empty()) {
      const Json::Value answer = root.ReadUntil(r.answer, 15000);
      ASSERT_FALSE(answer.isNull()) << r.what;
      if (r.check) r.check(answer);
    }
    EXPECT_EQ(Held(root), held) << r.what;
    EXPECT_EQ(Files(server.ConfigDir(), false), files) << r.what << ": " << Names(Files(server.ConfigDir()));
    countersNotDown(r.what);
  }
  EXPECT_TRUE(LoginAdmin(kAdmin));
  EXPECT_FALSE(LoginAdmin("changed"));
  EXPECT_EQ(GetString(op.Request("ID_PING"), "Signature"), "ID_PING");  // its login was kept
  // A clean stop writes the exact counters, in place on the full disk.
  op.Close();
  root.Close();
  ASSERT_EQ(server.Stop(SIGTERM), 0);
  EXPECT_EQ(Files(server.ConfigDir(), false), files) << "clean stop: " << Names(Files(server.ConfigDir()));
  countersNotDown("clean stop");
  EXPECT_EQ(server.ReadFile("Log/Log.txt").count(ringFailed), 1);

  // Room again, now also for the ring: the event the controller kept comes again with the new.
  disk.Free();
  ASSERT_TRUE(disk.Resize(kDiskBytes + kRingBytes));
  ASSERT_TRUE(server.Start());
  TestClient again;
  ASSERT_TRUE(again.Connect());
  ASSERT_TRUE(again.LoginRoot(kAdmin));
  EXPECT_EQ(Held(again), held);
  TestClient op2;
  ASSERT_TRUE(op2.Connect());
  EXPECT_TRUE(op2.Login("op2", "pw2"));
  std::unique_ptr<TestClient> subscriber = std::make_unique<TestClient>();
  SubscribeAll(*subscriber);
  first.AppendEvent(Obj({{"object_type", 2}, {"tco", 3}, {"event", 260}}));
  EXPECT_GT(std::stol("0" + GetString(subscriber->ReadUntil("ID_RTO_EVENT", 8000), "EventCurrentId")), 1);
}

namespace {

// The next event numbers a subscriber gets, up to `count` of them.
std::vector<uint32_t> EventNumbers(TestClient& c, size_t count) {
  std::vector<uint32_t> numbers;
  while (numbers.size() < count) {
    const Json::Value v = c.ReadUntil("ID_RTO_EVENT", 10000);
    if (v.isNull()) break;
    numbers.push_back(static_cast<uint32_t>(std::stoul("0" + GetString(v, "EventCurrentId"))));
  }
  return numbers;
}

}  // namespace

// Numbers handed out while the disk is full, beyond the block IDs.dat had reserved, do not
// come again after a kill or a clean stop: a workstation that comes back with the last one
// it had would miss the events numbered anew below it.
TEST_F(FullDiskTest, EventNumbersDoNotRepeatAfterAKillOrAStopOnAFullDisk) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "kill" : "clean stop");
    ServerProcess process;
    SmallDisk small;
    // The ring is made at the start; the events then go to it while the disk is full.
    if (!small.Mount(process.ConfigDir(), kDiskBytes + kRingBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
    streamsite::Site site;
    ASSERT_TRUE(streamsite::Load(process, 1, site));
    TestClient op;
    ASSERT_TRUE(op.Connect());
    ASSERT_TRUE(op.Login("op", "pw"));
    ASSERT_TRUE(op.Send(site.subscription));
    streamsite::AppendEvent(site, 0, 1);
    ASSERT_EQ(EventNumbers(op, 1).size(), 1u);  // IDs.dat holds the first block now
    ASSERT_TRUE(small.Fill());
    constexpr size_t kEvents = 2500;  // beyond the block
    for (size_t e = 2; e <= kEvents + 1; ++e) streamsite::AppendEvent(site, 0, static_cast<int>(e));
    const std::vector<uint32_t> before = EventNumbers(op, kEvents);
    ASSERT_EQ(before.size(), kEvents);
    op.Close();
    if (kill) process.Kill9();
    else EXPECT_EQ(process.Stop(SIGTERM), 0);
    small.Free();
    // The numbers go on from IDs.dat alone, not from the ring's.
    ASSERT_TRUE(QFile::remove(process.ConfigDir() + "/SaveProtQue.dat"));
    ASSERT_TRUE(process.Start());
    TestClient again;
    ASSERT_TRUE(again.Connect());
    ASSERT_TRUE(again.Login("op", "pw"));
    ASSERT_TRUE(again.Send(site.subscription));
    ASSERT_FALSE(again.Request("ID_PING").isNull());
    streamsite::AppendEvent(site, 0, static_cast<int>(kEvents + 2));
    const std::vector<uint32_t> after = EventNumbers(again, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after.front(), before.back());
    EXPECT_EQ(process.Stop(SIGTERM), 0);
  }
}

// A configuration file that cannot be read, found at the start on a nearly full disk, is
// kept as ServerConfig.cfg.bad whole (moved aside: a copy would not fit).
TEST_F(FullDiskTest, AnUnreadableConfigurationIsKeptWholeOnANearlyFullDisk) {
  ServerProcess process;
  SmallDisk small;
  if (!small.Mount(process.ConfigDir(), kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  QByteArray damaged("{\n \"Devices_list\" : {\n");
  for (int c = 0; c < 200; ++c)
    damaged += "  \"" + QByteArray::number(c) + "\" : { \"serial_number\" : \"" + QByteArray::number(100 + c) +
               "\", \"ip_address\" : \"10.0.0.1\", \"port\" : \"3000\", \"Connection_Type\" : \"LAN\" },\n";
  damaged += " }\n";  // cut short: the closing brace is missing
  process.WriteFile("Config/ServerConfig.cfg", damaged);
  process.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
  ASSERT_TRUE(small.Fill());
  ASSERT_LT(small.FreeBytes(), damaged.size());
  ASSERT_TRUE(process.Start());
  EXPECT_EQ(process.ReadFile("Config/ServerConfig.cfg.bad"), damaged);
  EXPECT_EQ(process.Stop(SIGTERM), 0);
}
