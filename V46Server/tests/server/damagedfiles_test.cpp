// Files found damaged at the start: each is kept beside its name before anything replaces
// it, the problem reaches standard error, the log and the administrator's console, and
// the server does not quietly run as a blank installation that drops alarms or operators.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "controllerserver.h"
#include "ctlsim.h"
#include "registryfile.h"

using JsonFrame::GetString;
using servertest::kAdmin;
using servertest::Obj;
using streamsite::IdleRequests;

namespace {

constexpr uint8_t kReadEvents = 0x8D;  // the controller command that reads (and acknowledges) events

Json::Value LoggerConfig() {
  return Obj({{"OnOff", "0"}, {"BcpProtocolOnOff", "0"}, {"Level", "5"}, {"RecordOnOff", "1"}, {"LogFileName", "Log.txt"}});
}

QByteArray ConfigFile(const Json::Value& devices) {
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"] = devices;
  cfg["LoggerConfig"] = LoggerConfig();
  return QByteArray::fromStdString(JsonFrame::StyledText(cfg));
}

// A controller with one zone and two detectors.
Json::Value Scenario() {
  Json::Value s;
  JsonFrame::Parse(R"({
    "serial": 101, "events_per_reply": 8, "clock": "host",
    "zones": [ { "number": "2", "word": 0 } ],
    "detectors": [
      { "id": 2, "zone": "2", "type": 1, "number": "2.1", "word": 0, "state": 257 },
      { "id": 3, "zone": "2", "type": 3, "number": "2.2", "word": 0, "state": 769 }
    ]
  })", s);
  return s;
}

// The problem `text` on standard error, in the log and told to a console at its login.
void ExpectToldEverywhere(ServerProcess& server, const std::string& text) {
  EXPECT_TRUE(server.Stderr().contains(text.c_str())) << server.Stderr().constData();
  EXPECT_TRUE(server.ReadFile("Log/Log.txt").contains(text.c_str())) << server.ReadFile("Log/Log.txt").constData();
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot(kAdmin));
  bool told = false;
  for (Json::Value line; !told && !(line = root.ReadUntil("ID_LOG_RECORD")).isNull();)
    told = GetString(line, "LogRecord").find(text) != std::string::npos;
  EXPECT_TRUE(told) << text;
}

QByteArray Put32(QByteArray bytes, int at, int32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
  return bytes;
}

struct Damage {
  const char* what;
  QByteArray bytes;
};

}  // namespace

// The objects cannot be read: none is known, so the controller's events could name no
// object. They stay in the controller, unacknowledged, until its configuration is read
// again; then they are taken, written to the protocol and acknowledged.
TEST(DamagedFilesAtStart, AnUnreadableObjectFileIsKeptAndTheControllersKeepTheirEvents) {
  const QByteArray good = MakeRegistryFile({101}, 3);
  const Damage damages[] = {
      {"one byte short", good.left(good.size() - 1)},
      {"a wrong tag", Put32(good, 40, 0x7654321)},
      {"a huge count", Put32(good, 36, 0x7FFFFFFF)},
      {"a negative count", Put32(good, 36, -3)},
      {"garbage", QByteArray(good.size(), '\xA5')},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    ctlsim::Simulator sim(Scenario());
    ASSERT_TRUE(sim.StartUdp(0));
    for (int e = 0; e < 5; ++e) sim.AppendEvent(Obj({{"object_type", 2}, {"tco", 2 + e % 2}, {"event", 260}}));
    ServerProcess server;
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
    server.WriteFile("Config/ServerConfig.cfg", ConfigFile(Obj({{"0", servertest::Entry(101, sim.UdpPort())}})));
    server.WriteFile("Config/RtoConfig.cfg", damage.bytes);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(server.ReadFile("Config/RtoConfig.cfg.bad"), damage.bytes);
    ExpectToldEverywhere(server, "RtoConfig.cfg cannot be read");

    // The link is watched, the events are left where they are.
    const size_t idle = IdleRequests(sim);
    ASSERT_TRUE(WaitUntil([&] { return IdleRequests(sim) >= idle + 4; }, 10000));
    EXPECT_EQ(sim.RequestCount(kReadEvents), 0u);
    EXPECT_EQ(sim.EventCursor(), 0u);

    TestClient root;
    ASSERT_TRUE(root.Connect());
    ASSERT_TRUE(root.LoginRoot(kAdmin));
    root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", "101"}}));
    ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000).isNull());
    EXPECT_TRUE(WaitUntil([&] { return sim.EventCursor() == 5; }, 10000)) << sim.EventCursor();
    const auto protocol = [&] {
      QByteArray text;
      for (const QString& f : QDir(server.ConfigDir() + "/Protocol").entryList(QDir::Files))
        text += server.ReadFile("Config/Protocol/" + f);
      return text;
    };
    // One line for each event, named after the objects of the configuration read.
    EXPECT_TRUE(WaitUntil([&] { return protocol().count(" ШС 2.") == 5; }, 10000)) << protocol().constData();
    EXPECT_EQ(server.ReadFile("Config/RtoConfig.cfg.bad"), damage.bytes);  // the merge wrote a new file beside it
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}

// Users.cfg shorter than its count says: the administrator password and every user whose
// fields are whole are kept, the damaged file beside them, and a later change of the
// table writes those users, never a blank table over them.
TEST(DamagedFilesAtStart, AShortUsersFileKeepsTheUsersItStillHolds) {
  const QByteArray users = MakeUsersFile(kAdmin, {{"op", "pw", 5}, {"op2", "pw2", 6}});
  struct Cut {
    const char* what;
    int bytes;
    bool secondWhole;
  };
  const Cut cuts[] = {{"one byte short", 1, true}, {"cut in the second user's password", 100, false}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    const QByteArray damaged = users.left(users.size() - cut.bytes);
    ServerProcess server;
    server.WriteFile("Config/ServerConfig.cfg", ConfigFile(Json::Value()));
    server.WriteFile("Config/Users.cfg", damaged);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(server.ReadFile("Config/Users.cfg.bad"), damaged);
    ExpectToldEverywhere(server, "Users.cfg is damaged");
    EXPECT_FALSE(server.Stdout().contains("Administrator password"));
    TestClient op, op2, root;
    ASSERT_TRUE(op.Connect());
    EXPECT_TRUE(op.Login("op", "pw"));
    ASSERT_TRUE(op2.Connect());
    EXPECT_EQ(op2.Login("op2", "pw2"), cut.secondWhole);
    ASSERT_TRUE(root.Connect());
    ASSERT_TRUE(root.LoginRoot(kAdmin));
    EXPECT_EQ(GetString(root.Request("ID_SET_ADMIN_PASSWORD", Obj({{"Password", "changed"}})), "result"), "OK");
    const Json::Value list = root.Request("ID_GET_USERS_LIST")["Users_list"];
    EXPECT_EQ(list.size(), cut.secondWhole ? 2u : 1u);
    EXPECT_EQ(GetString(list["0"], "Login"), "op");
    EXPECT_EQ(server.ReadFile("Config/Users.cfg").size(), 48 + 140 * static_cast<int>(list.size()));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}

// A configuration that names no controller the server can read is kept whole and said out
// loud: the workstations would otherwise wait for alarms that no one polls.
TEST(DamagedFilesAtStart, AControllerListThatCannotBeReadIsKeptAndSaid) {
  const Json::Value entry = servertest::Entry(101, 9999);
  QByteArray asArray = ConfigFile(Json::Value());
  {
    Json::Value cfg;
    ASSERT_TRUE(JsonFrame::Parse(asArray.toStdString(), cfg));
    cfg["Devices_list"].append(entry);
    asArray = QByteArray::fromStdString(JsonFrame::StyledText(cfg));
  }
  QByteArray unparsable = ConfigFile(Obj({{"0", entry}}));
  unparsable.chop(3);
  const Damage damages[] = {{"unparsable", unparsable}, {"the list an array", asArray}};
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    ServerProcess server;
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {}));
    server.WriteFile("Config/ServerConfig.cfg", damage.bytes);
    server.WriteFile("Config/ServerConfig.cfg.bad", "kept from before");
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(server.ReadFile("Config/ServerConfig.cfg.bad"), "kept from before");
    EXPECT_EQ(server.ReadFile("Config/ServerConfig.cfg.bad2"), damage.bytes);
    TestClient root;
    ASSERT_TRUE(root.Connect());
    ASSERT_TRUE(root.LoginRoot(kAdmin));
    // An unparsable file took its log settings with it: the problem reaches the log
    // once recording is switched on.
    root.SendSignature("ID_SET_LOG_STATUS", LoggerConfig());
    ASSERT_FALSE(root.Request("ID_GET_LOG_STATUS").isNull());
    root.Close();
    ExpectToldEverywhere(server, "no controller is polled");
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}

// A file the server may not read (owned by another user) is kept aside as well: the next
// change of its content would otherwise replace what could not even be looked at.
TEST(DamagedFilesAtStart, AFileTheServerCannotReadIsKeptAside) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  const QByteArray config = ConfigFile(Obj({{"0", servertest::Entry(101, 9999)}}));
  const QByteArray users = MakeUsersFile(kAdmin, {{"op", "pw", 5}});
  for (const char* name : {"ServerConfig.cfg", "Users.cfg"}) {
    SCOPED_TRACE(name);
    ServerProcess server;
    server.WriteFile("Config/ServerConfig.cfg", config);
    server.WriteFile("Config/Users.cfg", users);
    ASSERT_TRUE(server.RunAs(nobody->pw_uid, nobody->pw_gid));
    const QByteArray path = QFile::encodeName(server.ConfigDir() + "/" + name);
    ASSERT_EQ(::chown(path.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(path.constData(), 0), 0);
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(WaitUntil([&] { return server.Stderr().contains(QByteArray(name) + " cannot be read"); }, 10000))
        << server.Stderr().constData();
    EXPECT_EQ(server.ReadFile(QString("Config/") + name + ".bad"), std::string(name) == "Users.cfg" ? users : config);
    EXPECT_TRUE(QFile::exists(server.ConfigDir() + "/" + name));  // a new one the server can read
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
}
