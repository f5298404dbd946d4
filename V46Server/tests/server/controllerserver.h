#pragma once
// The real server with simulated controllers: a root connection that manages them, and an
// operator who subscribes to their objects.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <functional>
#include <map>
#include <string>

#include "eventwait.h"
#include "jsonframe.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"
#include "usersfile.h"

namespace servertest {

const std::string kAdmin = "adminpw";

inline Json::Value Obj(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value v(Json::objectValue);
  for (const auto& m : members) v[m.first] = m.second;
  return v;
}

// A controller entry for a UDP controller at 127.0.0.1.
inline Json::Value Entry(int serial, uint16_t port) {
  return Obj({{"serial_number", std::to_string(serial)}, {"ip_address", "127.0.0.1"}, {"mask_ip", ""},
              {"gate_ip", ""}, {"port", std::to_string(port)}, {"Connection_Type", "LAN"},
              {"ComPortName", "Нет"}, {"PortBoudRate", "0"}, {"time_sync", "no"}, {"time_master", "no"},
              {"tcp_udp", "udp"}});
}

// The statistics item of controller `serial` (null when it has none).
inline Json::Value StatusOf(TestClient& root, int serial) {
  const Json::Value items = root.Request("ID_CONNECTION_STATUS")["CONNECTION_STATUS"];
  for (const std::string& key : items.getMemberNames())
    if (JsonFrame::GetString(items[key], "serial_number") == std::to_string(serial)) return items[key];
  return Json::Value();
}

class ControllerServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {{"op", "pw", 5}}));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(root.Connect());
    ASSERT_TRUE(root.LoginRoot(kAdmin));
  }
  void TearDown() override {
    if (server.IsRunning()) {
      EXPECT_EQ(server.Stop(SIGTERM), 0);
    }
  }
  // "add" of a new entry, or of a stored serial number (an edit); waits for the list.
  void Store(const Json::Value& entry) {
    Json::Value request = entry;
    request["command"] = "add";
    root.SendSignature("BCP_CONFIG", request);
    ASSERT_FALSE(root.ReadUntil("ID_GET_BCP_LIST", 5000).isNull());
  }
  void Load(int serial) {
    root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", std::to_string(serial)}}));
    ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000).isNull());
  }
  // Logs the operator in and subscribes it to every object; the object items by "TCO_ID"
  // (zones by their id).
  std::map<std::string, std::string> SubscribeAll(TestClient& op) {
    EXPECT_TRUE(op.Connect());
    EXPECT_TRUE(op.Login("op", "pw"));
    const Json::Value ids = op.Request("ID_GET_ALL_ID_RTO_LIST")["ID"];
    Json::Value sub(Json::objectValue);
    sub["RtoList"] = ids;
    sub["LastEventMessageId"] = "0";
    op.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
    std::map<std::string, std::string> byTco;
    const Json::Value items = op.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", ids}}))["RtoList"];
    for (const std::string& key : items.getMemberNames()) {
      const Json::Value& rto = items[key]["RTO"];
      const std::string tco = rto["TCO_ID"].asString();
      byTco[tco.empty() ? "zone " + rto["ID"].asString() : tco] = rto["ID"].asString();
    }
    return byTco;
  }
  // The protocol files' text (empty before the first event).
  std::string ProtocolText() const {
    std::string text;
    for (const QString& f : QDir(server.ConfigDir() + "/Protocol").entryList(QDir::Files))
      text += server.ReadFile("Config/Protocol/" + f).toStdString();
    return text;
  }
  // The same once `complete` holds for it, else after 10 s: the server writes its protocol
  // lines in a thread of their own, shortly after it sent their events.
  std::string ProtocolTextOnce(const std::function<bool(const std::string&)>& complete) const {
    std::string text;
    WaitUntil([&] { return complete(text = ProtocolText()); }, 10000);
    return text;
  }

  ServerProcess server;
  TestClient root;
};

}  // namespace servertest
