// Controllers renumbered or deleted while the server is killed at any moment: after the
// restart the controller list and the objects agree on the controllers there are.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstring>
#include <numeric>
#include <pwd.h>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "eventwait.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"
#include "registryfile.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

constexpr int kFirstSerial = 101;
constexpr int kObjects = 3000;  // a registry big enough that saving it takes a while

constexpr int kHeader = 44, kEntry = 363;  // RtoConfig.cfg: header, then one record an object

QByteArray RegistryFile(const std::vector<int>& serials) { return MakeRegistryFile(serials, kObjects); }

QByteArray ConfigFile(const std::vector<int>& serials) {
  Json::Value cfg(Json::objectValue);
  for (size_t i = 0; i < serials.size(); ++i) {
    Json::Value entry(Json::objectValue);
    for (const char* key : {"ip_address", "mask_ip", "gate_ip", "ComPortName", "tcp_udp"}) entry[key] = "";
    entry["serial_number"] = std::to_string(serials[i]);
    entry["port"] = "0";
    entry["Connection_Type"] = "Нет";
    cfg["Devices_list"][std::to_string(i)] = entry;
  }
  return QByteArray::fromStdString(JsonFrame::StyledText(cfg));
}

// The controller number of the list, and every number the objects name (as parent and,
// for detectors, in their detector id).
struct Numbers {
  std::string controller;
  std::set<std::string> objects;
};

Numbers Read(TestClient& root) {
  Numbers n;
  const Json::Value list = root.Request("ID_GET_BCP_LIST", Json::Value(), 10000);
  n.controller = list["Devices_list"]["0"]["serial_number"].asString();
  const Json::Value all = root.Request("ID_GET_ALLRTO_LIST", Json::Value(), 20000)["RtoList"];
  for (unsigned i = 0; i < all.size(); ++i) {
    const Json::Value& rto = all[std::to_string(i)]["RTO"];
    n.objects.insert(rto["PARENT_BCP"].asString());
    const std::string tco = rto["TCO_ID"].asString();
    if (!tco.empty()) n.objects.insert(tco.substr(0, tco.find(' ')));
  }
  return n;
}

// The controllers that ServerConfig.cfg lists.
std::set<std::string> ListedControllers(const QByteArray& file) {
  std::set<std::string> serials;
  Json::Value cfg;
  if (!JsonFrame::Parse(file.toStdString(), cfg)) return {"unreadable"};
  const Json::Value& list = JsonFrame::Member(cfg, "Devices_list");
  for (const std::string& key : list.isObject() ? list.getMemberNames() : std::vector<std::string>{})
    serials.insert(GetString(list[key], "serial_number"));
  return serials;
}

// The controllers that the objects of RtoConfig.cfg belong to.
std::set<std::string> ObjectOwners(const QByteArray& file) {
  std::set<std::string> serials;
  int32_t count = -1;
  if (file.size() >= kHeader) std::memcpy(&count, file.constData() + 36, 4);
  if (count < 0 || file.size() != kHeader + kEntry * count) return {"unreadable"};
  for (int i = 0; i < count; ++i) {
    uint32_t parent = 0;
    std::memcpy(&parent, file.constData() + kHeader + kEntry * i + 8, 4);
    serials.insert(std::to_string(parent));
  }
  return serials;
}

bool LoginRoot(TestClient& c) { return c.Connect() && c.LoginRoot("pw"); }

}  // namespace

TEST(Renumber, KilledAtAnyMomentLeavesControllerAndObjectsUnderOneNumber) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("pw", {}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigFile({kFirstSerial}));
  server.WriteFile("Config/RtoConfig.cfg", RegistryFile({kFirstSerial}));
  ASSERT_TRUE(server.Start({}, true, 30000));
  // Kills spread over the time a chain of renumbers takes, each round at its own moment.
  for (int round = 0; round <= 8; ++round) {
    TestClient root;
    ASSERT_TRUE(LoginRoot(root)) << "round " << round;
    const Numbers n = Read(root);
    ASSERT_FALSE(n.controller.empty()) << "round " << round;
    EXPECT_EQ(n.objects, std::set<std::string>{n.controller}) << "round " << round;
    if (round == 8) break;
    int serial = std::stoi(n.controller);
    QByteArray chain;
    for (int k = 0; k < 20; ++k, ++serial) {
      Json::Value req(Json::objectValue);
      req["Signature"] = "ID_CHANGE_BCP_NUMBER";
      req["OLD_NUMBER"] = std::to_string(serial);
      req["NEW_NUMBER"] = std::to_string(serial + 1);
      chain += QByteArray::fromStdString(JsonFrame::Frame(req));
    }
    ASSERT_TRUE(root.SendRaw(chain));
    QThread::msleep(static_cast<unsigned long>(20 + 37 * round));  // the moment of the kill is what the rounds vary
    server.Kill9();
    ASSERT_TRUE(server.Start({}, true, 30000)) << "round " << round << ": " << server.Stderr().right(2000).constData() << server.Stdout().right(2000).constData();
  }
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(DeleteController, KilledAtAnyMomentLeavesTheListAndTheObjectsAgreeing) {
  std::vector<int> serials(60);
  std::iota(serials.begin(), serials.end(), kFirstSerial);
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("pw", {}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigFile(serials));
  server.WriteFile("Config/RtoConfig.cfg", RegistryFile(serials));
  ASSERT_TRUE(server.Start({}, true, 30000));
  // Each round asks to delete every controller and kills the server at its own moment of
  // that chain; the files are read once the next start has finished what the kill cut.
  constexpr int kRounds = 8;
  std::set<std::string> listed;
  for (int round = 0; round <= kRounds; ++round) {
    listed = ListedControllers(server.ReadFile("Config/ServerConfig.cfg"));
    EXPECT_EQ(ObjectOwners(server.ReadFile("Config/RtoConfig.cfg")), listed) << "round " << round;
    if (round == kRounds) break;
    TestClient root;
    ASSERT_TRUE(LoginRoot(root)) << "round " << round;
    QByteArray chain;
    for (const std::string& serial : listed) {
      Json::Value req(Json::objectValue);
      req["Signature"] = "BCP_CONFIG";
      req["command"] = "delete";
      req["serial_number"] = serial;
      req["port"] = "0";
      chain += QByteArray::fromStdString(JsonFrame::Frame(req));
    }
    ASSERT_TRUE(root.SendRaw(chain));
    QThread::msleep(static_cast<unsigned long>(10 + 13 * round));  // the moment of the kill is what the rounds vary
    server.Kill9();
    ASSERT_TRUE(server.Start({}, true, 30000)) << "round " << round << ": " << server.Stdout().right(2000).constData();
  }
  // Without a kill a delete reaches both files, however slow the machine is.
  ASSERT_FALSE(listed.empty());
  const std::string last = *listed.begin();
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  Json::Value req(Json::objectValue);
  req["Signature"] = "BCP_CONFIG";
  req["command"] = "delete";
  req["serial_number"] = last;
  req["port"] = "0";
  ASSERT_TRUE(root.SendRaw(QByteArray::fromStdString(JsonFrame::Frame(req))));
  WaitUntil([&] { return ListedControllers(server.ReadFile("Config/ServerConfig.cfg")).count(last) == 0; }, 20000);
  listed = ListedControllers(server.ReadFile("Config/ServerConfig.cfg"));
  EXPECT_EQ(listed.count(last), 0u);
  EXPECT_EQ(ObjectOwners(server.ReadFile("Config/RtoConfig.cfg")), listed);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A renumber whose object file cannot be replaced leaves its journal behind; a server that
// does not run as root (on a directory of its own) reads it at its next start and finishes
// the renumber.
TEST(Renumber, AJournalLeftBehindIsFinishedByAServerThatIsNotRoot) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("pw", {}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigFile({kFirstSerial}));
  server.WriteFile("Config/RtoConfig.cfg", MakeRegistryFile({kFirstSerial}, 30));
  ASSERT_TRUE(server.RunAs(nobody->pw_uid, nobody->pw_gid));
  ASSERT_TRUE(server.Start());
  // A directory where the object file was (the server has read it): it cannot be replaced.
  const QString objects = server.ConfigDir() + "/RtoConfig.cfg";
  ASSERT_TRUE(QFile::remove(objects));
  ASSERT_TRUE(QDir().mkdir(objects));
  {
    TestClient root;
    ASSERT_TRUE(LoginRoot(root));
    Json::Value req(Json::objectValue);
    req["OLD_NUMBER"] = std::to_string(kFirstSerial);
    req["NEW_NUMBER"] = std::to_string(kFirstSerial + 1);
    root.SendSignature("ID_CHANGE_BCP_NUMBER", req);
    EXPECT_EQ(Read(root).controller, std::to_string(kFirstSerial + 1));
  }
  const QString journal = server.ConfigDir() + "/FilesTogether.journal";
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(QDir().rmdir(objects));
  ASSERT_TRUE(server.Start());
  EXPECT_FALSE(QFile::exists(journal));
  const std::set<std::string> renumbered{std::to_string(kFirstSerial + 1)};
  EXPECT_EQ(ListedControllers(server.ReadFile("Config/ServerConfig.cfg")), renumbered);
  EXPECT_EQ(ObjectOwners(server.ReadFile("Config/RtoConfig.cfg")), renumbered);
  TestClient root;
  ASSERT_TRUE(LoginRoot(root));
  const Numbers n = Read(root);
  EXPECT_EQ(n.controller, std::to_string(kFirstSerial + 1));
  EXPECT_EQ(n.objects, renumbered);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
