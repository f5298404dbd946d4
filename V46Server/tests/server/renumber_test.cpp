// A controller renumbered while the server is killed at any moment: after the restart the
// controller list and the objects agree on one number.
#include <gtest/gtest.h>

#include <QThread>
#include <csignal>
#include <cstring>
#include <set>
#include <string>

#include "jsonframe.h"
#include "serverprocess.h"
#include "testclient.h"
#include "usersfile.h"

using JsonFrame::GetString;

namespace {

constexpr int kFirstSerial = 101;
constexpr int kObjects = 3000;  // a registry big enough that saving it takes a while

// RtoConfig.cfg from its byte layout: 44-byte header, then 363 bytes per object. Object
// 1 is a zone, the others detectors of it, all of controller `serial`.
QByteArray RegistryFile(int serial) {
  // A std::string, whose data() g++ sees as the whole buffer: QByteArray's detaching
  // data() may, as far as it can tell, be the empty shared array.
  std::string file(44 + 363 * kObjects, '\0');
  char* h = &file[0];
  std::memcpy(h, "01.01.2026 00:00:00", 19);
  const int32_t next = 1, count = kObjects, tag = 0x1234567;
  std::memcpy(h + 32, &next, 4);
  std::memcpy(h + 36, &count, 4);
  std::memcpy(h + 40, &tag, 4);
  for (int i = 0; i < kObjects; ++i) {
    char* e = h + 44 + 363 * i;
    const int32_t id = i + 1, parentZone = i == 0 ? -1 : 1, state = 0;
    const uint32_t parent = static_cast<uint32_t>(serial);
    const uint16_t bcp = static_cast<uint16_t>(serial), tco = static_cast<uint16_t>(i);
    std::memcpy(e, &id, 4);
    std::memcpy(e + 4, &parentZone, 4);
    std::memcpy(e + 8, &parent, 4);
    e[12] = i == 0 ? 2 : 1;  // zone, detector
    if (i == 0) {
      e[13] = 1;  // zone number 1
    } else {
      std::memcpy(e + 13, &bcp, 2);
      std::memcpy(e + 15, &tco, 2);
    }
    e[29] = i == 0 ? 32 : 1;
    const std::string name = "Объект " + std::to_string(i);
    std::memcpy(e + 30, name.data(), name.size());
    std::memcpy(e + 94, &state, 4);
  }
  return QByteArray::fromStdString(file);
}

QByteArray ConfigFile(int serial) {
  Json::Value entry(Json::objectValue);
  for (const char* key : {"ip_address", "mask_ip", "gate_ip", "ComPortName", "tcp_udp"}) entry[key] = "";
  entry["serial_number"] = std::to_string(serial);
  entry["port"] = "0";
  entry["Connection_Type"] = "Нет";
  Json::Value cfg(Json::objectValue);
  cfg["Devices_list"]["0"] = entry;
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

bool LoginRoot(TestClient& c) {
  Json::Value login(Json::objectValue);
  login["Login"] = "admin";
  login["Password"] = "pw";
  login["RootUser"] = "1";
  return c.Connect() && GetString(c.Request("ID_AUTHORIZATION", login), "result") == "OK";
}

}  // namespace

TEST(Renumber, KilledAtAnyMomentLeavesControllerAndObjectsUnderOneNumber) {
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("pw", {}));
  server.WriteFile("Config/ServerConfig.cfg", ConfigFile(kFirstSerial));
  server.WriteFile("Config/RtoConfig.cfg", RegistryFile(kFirstSerial));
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
    QThread::msleep(static_cast<unsigned long>(20 + 37 * round));
    server.Kill9();
    ASSERT_TRUE(server.Start({}, true, 30000)) << "round " << round;
  }
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
