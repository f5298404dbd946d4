#pragma once
// The main window against a fake server: the fixture and the messages the tests push.
#include <gtest/gtest.h>

#include "consoletest.h"
#include "consoletcpconnect.h"
#include "mainwindow.h"
#include "startup.h"

#include <string>
#include <vector>

inline Json::Value Device(const char* serial) { return Msg("", {{"serial_number", serial}, {"VERSION", "4.6"}}); }

inline Json::Value BcpList(const std::vector<std::string>& serials) {
  std::vector<Json::Value> devices;
  for (const std::string& s : serials) devices.push_back(Device(s.c_str()));
  return Msg("ID_GET_BCP_LIST", {{"Devices_list", KeyedList(devices)}, {"CntZone", "2"}, {"CntTco", "3"},
                                 {"CntDictionary", "4"}, {"CntNoActualRto", "0"},
                                 {"ComPortList", KeyedList({"/dev/ttyS0", "/dev/ttyS1"})}, {"ComPortName", "/dev/ttyS1"}});
}

inline Json::Value Status(const char* serial, const char* connect) {
  return Msg("ID_CONNECTION_STATUS",
             {{"CONNECTION_STATUS", KeyedList({Msg("", {{"serial_number", serial}, {"CONNECT", connect},
                                                        {"TRANSACTIONS", "12"}, {"ERRORS", "1"}})})}});
}

inline Json::Value ObjectItem(int id) {
  Json::Value item(Json::objectValue);
  item["RTO"]["ID"] = std::to_string(id);
  item["RTO"]["FriendlyName"] = "Объект " + std::to_string(id);
  item["RtoType"]["ID"] = "2";
  item["RtoState"]["RtoStateId"] = "257";
  return item;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bFlagDemoMode = false;
    tcp.connectToSever("127.0.0.1", server.Port());
    ASSERT_TRUE(WaitUntil([&] { return tcp.socket.state() == QAbstractSocket::ConnectedState && server.HasClient(); }));
    w.pTcp = &tcp;
    w.setPassword("adminpw");
    w.show();
    w.Begin();
    ASSERT_TRUE(server.WaitFor("ID_GET_USERS_LIST"));
  }
  Ui::MainWindow* ui() { return w.ui; }
  // Sends and waits until the window has read all of it.
  void Push(const Json::Value& m) { PushRaw(ConsoleServer::Frame(m)); }
  void PushRaw(const QByteArray& bytes) {
    const qint64 read = w.BytesRead() + bytes.size();
    server.SendBytes(bytes);
    EXPECT_TRUE(WaitUntil([&] { return w.BytesRead() >= read; }));
    EXPECT_TRUE(RunPosted());  // the boxes the messages queued
  }
  int Sent(const char* signature) const { return server.CountOf(signature); }
  // Until the server has read everything the window sent so far: a status request sent
  // behind it has come in (the window asks for the status every second anyway).
  void WaitSent() {
    const int statuses = Sent("ID_CONNECTION_STATUS");
    w.SendSignature("ID_CONNECTION_STATUS");
    EXPECT_TRUE(server.WaitFor("ID_CONNECTION_STATUS", statuses + 1));
  }
  // Until the window and the server have nothing more to say to each other: the server has
  // answered all the window sent, the window has read the answers and shown their boxes,
  // and none of that made it send more (each round adds one status request of WaitSent).
  void Settle() {
    for (int seen = -1;;) {
      WaitSent();
      EXPECT_TRUE(WaitUntil([&] { return w.BytesRead() >= server.BytesSent(); }));
      EXPECT_TRUE(RunPosted());
      const int now = server.Requests().size();
      if (now == seen + 1) return;
      seen = now;
    }
  }

  ConsoleBoxes boxes;
  ConsoleServer server;
  ConsoleTcpConnect tcp;
  MainWindow w;
};

