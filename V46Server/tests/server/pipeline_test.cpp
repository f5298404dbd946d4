// The server's main road end to end: the real server, simulated controllers and clients.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <csignal>
#include <memory>
#include <thread>

#include "controllerserver.h"
#include "ctlsim.h"

using JsonFrame::GetString;
using servertest::Entry;
using servertest::kAdmin;
using servertest::Obj;
using streamsite::IdleRequests;

namespace {

Json::Value Scenario(int serial) {
  std::string err;
  Json::Value s;
  JsonFrame::Parse(R"({
    "events_per_reply": 8, "clock": "host", "action_return_code": 0,
    "users": [ { "id": 5, "rights": true } ],
    "words": [ { "id": 128, "text": "Офис" }, { "id": 129, "text": "Склад" }, { "id": 130, "text": "Дверь" } ],
    "zones": [ { "number": "1", "word": 128 }, { "number": "2", "word": 129 } ],
    "detectors": [
      { "id": 1, "zone": "1", "type": 1, "number": "1.1", "word": 130, "state": 257 },
      { "id": 2, "zone": "1", "type": 3, "number": "1.2", "word": 0, "state": 769 },
      { "id": 3, "zone": "2", "type": 1, "number": "2.1", "word": 130, "state": 257 }
    ]
  })", s, &err);
  s["serial"] = serial;
  return s;
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator is built and started before the server so that its port is known when
    // AddAndLoad builds the controller entry.
    sim = std::make_unique<ctlsim::Simulator>(Scenario(101));
    // Port 0 lets the system choose a free port, which UdpPort() reports later.
    ASSERT_TRUE(sim->StartUdp(0));
    // The users file must exist before Start so that the server reads it at launch. It holds the
    // root password and one operator "op"/"pw" with rights id 5, the same id as the scenario's
    // only user.
    server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {{"op", "pw", 5}}));
    ASSERT_TRUE(server.Start());
  }
  // Some tests stop and restart the server themselves, so TearDown stops it only if it is still
  // running. A return of 0 from Stop(SIGTERM) is expected as the clean exit status.
  void TearDown() override {
    if (server.IsRunning()) {
      EXPECT_EQ(server.Stop(SIGTERM), 0);
    }
  }
  // A failed ASSERT inside this void helper returns only from the helper, not from the calling
  // test.
  void LoginRoot(TestClient& c) {
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(c.LoginRoot(kAdmin));
  }
  // Adds the simulated controller and loads its configuration into the registry.
  void AddAndLoad(TestClient& root) {
    // The "add" command makes the server answer with its device list. Reading it confirms that
    // serial 101 is listed at index "0" before the configuration is loaded.
    Json::Value add = Entry(101, sim->UdpPort());
    add["command"] = "add";
    root.SendSignature("BCP_CONFIG", add);
    const Json::Value list = root.ReadUntil("ID_GET_BCP_LIST", 5000);
    ASSERT_EQ(list["Devices_list"]["0"]["serial_number"].asString(), "101");
    // Loading reads the controller's objects over the link. The end notice comes on the root
    // connection and may take up to 15 s.
    Json::Value load = Obj({{"command", "load_configuration"}, {"serial_number", "101"}});
    root.SendSignature("BCP_CONFIG", load);
    ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 15000).isNull());
  }
  // The mark is the last event number the client already has; events numbered after it are sent.
  // With mark "0", every event is wanted. With mark 10, events 11, 12 and so on are sent.
  void Subscribe(TestClient& c, const Json::Value& ids, const Json::Value& mark) {
    Json::Value req(Json::objectValue);
    req["RtoList"] = ids;
    req["LastEventMessageId"] = mark;
    c.SendSignature("ID_SET_LIST_RTO_EVENTS", req);
  }
  ServerProcess server;
  std::unique_ptr<ctlsim::Simulator> sim;
};

// The "ID" member is an object keyed "0", "1" and so on, which is why tests index it as ids["0"]
// and compare whole values.
Json::Value AllIds(TestClient& c) { return c.Request("ID_GET_ALL_ID_RTO_LIST")["ID"]; }

}  // namespace

TEST_F(PipelineTest, ControllerObjectsEventsStatesAndActions) {
  TestClient root;
  LoginRoot(root);
  AddAndLoad(root);
  const Json::Value ids = AllIds(root);
  ASSERT_EQ(ids.size(), 5u);  // two zones and three detectors, ids 1..5 in merge order
  EXPECT_EQ(ids["0"].asString(), "1");
  // Entry "1" is the first detector. Its TCO_ID joins the controller serial and the detector
  // number ("101 1"), and its name holds the word of its zone 1, "Офис", not the detector's own
  // word.
  const Json::Value items = root.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", ids}}))["RtoList"];
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items["0"]["RtoType"]["ID"].asString(), "32");
  EXPECT_EQ(items["1"]["RTO"]["TCO_ID"].asString(), "101 1");
  EXPECT_EQ(items["1"]["RTO"]["FriendlyName"].asString().find("Офис") != std::string::npos, true);

  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Subscribe(op, ids, "0");
  // An event in the controller's log reaches the subscriber, numbered.
  sim->AppendEvent(Obj({{"object_type", 2}, {"tco", 1}, {"event", 260}}));
  // ReadUntil waits up to 5 s for a message with that signature and gives null if none comes.
  const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 5000);
  ASSERT_FALSE(ev.isNull());
  // The event names tco 1, and the test expects it on the object listed at index 1, the same entry
  // checked above.
  EXPECT_EQ(ev["RTO"]["ID"].asString(), items["1"]["RTO"]["ID"].asString());
  EXPECT_FALSE(GetString(ev, "EventCurrentId").empty());
  // A state change of a detector is pushed as its object state.
  sim->SetTcoState(1, 3, 260);
  Json::Value st;  // the first states read after the start may come before it
  // The loop reads up to ten state pushes, each with a 5 s wait, and stops at the first one
  // carrying 260.
  for (int i = 0; i < 10 && st["RtoState"]["RtoStateId"].asString() != "260"; ++i) st = op.ReadUntil("ID_RTO_STATE", 5000);
  EXPECT_EQ(st["RtoState"]["RtoStateId"].asString(), "260");
  // SetTcoState(1, 3, 260) targets detector 3, which the test expects as the object at index 4.
  EXPECT_EQ(st["RTO"]["ID"].asString(), items["4"]["RTO"]["ID"].asString());
  // The object lists report the state pushed last (a client loading now sees it).
  const Json::Value listed =
      op.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", Obj({{"0", items["4"]["RTO"]["ID"]}})}}))["RtoList"]["0"];
  EXPECT_EQ(listed["RtoState"]["RtoStateId"].asString(), "260");
  // Two fields are checked in the same reply: the pushed state sits under RtoState, while the RTO
  // record keeps its own RtoStateId of "104".
  EXPECT_EQ(listed["RTO"]["RtoStateId"].asString(), "104");
  // An action on a detector.
  Json::Value act = Obj({{"RTO", items["1"]["RTO"]["ID"]}, {"ACTION_ID", "257"}, {"TAG_ID", "77"}});
  op.SendSignature("ID_DO_ACTION", act);
  const Json::Value done = op.ReadUntil("ID_DO_ACTION_RESULT", 5000);
  EXPECT_EQ(GetString(done, "TAG_ID"), "77");
  EXPECT_EQ(GetString(done, "result"), "OK");
  // A protocol line was written for the event.
  const QStringList files = QDir(server.ConfigDir() + "/Protocol").entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_FALSE(server.ReadFile("Config/Protocol/" + files.first()).isEmpty());
}

TEST_F(PipelineTest, LinkLossAndReturnArePushedOnce) {
  TestClient root;
  LoginRoot(root);
  AddAndLoad(root);
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Subscribe(op, AllIds(root), "0");
  ctlsim::Faults drop;
  drop.drop = true;
  // With drop set, the simulator stops answering, so every exchange waits out its reply time. That
  // is why 60 s is allowed for the loss notice.
  sim->SetFaults(drop);
  // Six failed exchanges in a row, each waiting for its reply, mark the link lost.
  const Json::Value lost = op.ReadUntil("ID_HARDWARE_CONNECTION", 60000);
  EXPECT_EQ(GetString(lost, "CONNECTION_STATUS"), "Error");
  EXPECT_EQ(GetString(lost, "HARDWARE_ID"), "101");
  sim->ClearFaults();
  // ClearFaults lets replies flow again; the return notice is given 20 s.
  const Json::Value back = op.ReadUntil("ID_HARDWARE_CONNECTION", 20000);
  EXPECT_EQ(GetString(back, "CONNECTION_STATUS"), "OK");
  EXPECT_FALSE(op.CameBeforePing("ID_HARDWARE_CONNECTION"));  // once each
  const Json::Value status = root.Request("ID_CONNECTION_STATUS");
  EXPECT_EQ(status["CONNECTION_STATUS"]["0"]["CONNECT"].asString(), "Есть");
}

TEST_F(PipelineTest, NumbersRunOnAcrossARestartAndReplay) {
  TestClient root;
  LoginRoot(root);
  AddAndLoad(root);
  const Json::Value ids = AllIds(root);
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Subscribe(op, ids, "0");
  // Three identical events for detector tco 2, read back in order so that last holds the number of
  // the third.
  for (int i = 0; i < 3; ++i) sim->AppendEvent(Obj({{"object_type", 2}, {"tco", 2}, {"event", 770}}));
  long last = 0;
  for (int i = 0; i < 3; ++i) last = std::stol(GetString(op.ReadUntil("ID_RTO_EVENT", 5000), "EventCurrentId"));
  op.Close();
  root.Close();
  // The clients are closed and the server stopped with a clean status. The test relies on the
  // restarted server reading the same configuration directory, so ids and event numbers carry
  // over.
  ASSERT_EQ(server.Stop(SIGTERM), 0);
  ASSERT_TRUE(server.Start());
  TestClient again;
  ASSERT_TRUE(again.Connect());
  ASSERT_TRUE(again.Login("op", "pw"));
  EXPECT_EQ(AllIds(again), ids);  // stable ids across the restart
  // With last = 3, mark 1 replays events 2 and 3. The next live event must then be numbered 4,
  // continuing the count rather than restarting it.
  Subscribe(again, ids, std::to_string(last - 2));
  const Json::Value r1 = again.ReadUntil("ID_RTO_EVENT", 3000);
  const Json::Value r2 = again.ReadUntil("ID_RTO_EVENT", 3000);
  EXPECT_EQ(GetString(r1, "EventCurrentId"), std::to_string(last - 1));
  EXPECT_EQ(GetString(r2, "EventCurrentId"), std::to_string(last));
  sim->AppendEvent(Obj({{"object_type", 2}, {"tco", 2}, {"event", 770}}));
  EXPECT_EQ(GetString(again.ReadUntil("ID_RTO_EVENT", 8000), "EventCurrentId"), std::to_string(last + 1));
}

TEST_F(PipelineTest, RenumberAndDeleteController) {
  TestClient root;
  LoginRoot(root);
  AddAndLoad(root);
  const Json::Value before = AllIds(root);
  // No reply is read for the renumbering. The sublist request that follows expects the objects to
  // carry 107 already.
  root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "101"}, {"NEW_NUMBER", "107"}}));
  const Json::Value items = root.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", before}}))["RtoList"];
  ASSERT_EQ(items.size(), before.size());
  EXPECT_EQ(items["1"]["RTO"]["PARENT_BCP"].asString(), "107");
  EXPECT_EQ(items["1"]["RTO"]["TCO_ID"].asString(), "107 1");
  const Json::Value list = root.Request("ID_GET_BCP_LIST");
  EXPECT_EQ(list["Devices_list"]["0"]["serial_number"].asString(), "107");
  // Deletion names the new serial and the controller's port, given as a string.
  Json::Value del = Obj({{"command", "delete"}, {"serial_number", "107"}, {"port", std::to_string(sim->UdpPort())}});
  root.SendSignature("BCP_CONFIG", del);
  const Json::Value after = root.ReadUntil("ID_GET_BCP_LIST", 5000);
  // With the only controller gone, both the device list and the id list come back with no members.
  EXPECT_TRUE(after["Devices_list"].isNull());
  EXPECT_TRUE(AllIds(root).isNull());
}

TEST_F(PipelineTest, RequestsAreAnsweredWhileTheControllerReadsItsConfiguration) {
  TestClient root;
  LoginRoot(root);
  AddAndLoad(root);
  // A slow line: each reading takes seconds. Once the detectors' states are all read, three
  // readings asked back to back follow each other with no exchange in between, while
  // another client's pings are answered all along.
  ctlsim::Faults slow;
  // Each reply from the simulator is delayed by 200 ms.
  slow.delayMs = 200;
  sim->SetFaults(slow);
  // The states are all read once the link is back to its idle requests after them.
  ASSERT_TRUE(WaitUntil([&] { return sim->RequestCount(0x85) >= 3; }, 10000));
  // A snapshot of the idle-request count. Waiting for it to grow shows the link has gone back to
  // idle polling.
  const size_t idle = IdleRequests(*sim);
  ASSERT_TRUE(WaitUntil([&] { return IdleRequests(*sim) > idle; }, 10000));
  const Json::Value load = Obj({{"command", "load_configuration"}, {"serial_number", "101"}});
  // Three loads are queued back to back while the link is slow.
  for (int i = 0; i < 3; ++i) root.SendSignature("BCP_CONFIG", load);
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  QByteArray pings;
  Json::Value ping(Json::objectValue);
  ping["Signature"] = "ID_PING";
  // Ten pings are framed into one buffer, so each send asks the server for ten answers at once.
  for (int i = 0; i < 10; ++i) pings += QByteArray::fromStdString(JsonFrame::Frame(ping));
  QElapsedTimer total, sinceAnswer;
  total.start();
  sinceAnswer.start();
  qint64 longest = 0;
  int ended = 0;
  // The loop runs until three end notices arrive or 40 s pass.
  while (ended < 3 && total.elapsed() < 40000) {
    ASSERT_TRUE(op.SendRaw(pings));
    // The first read waits 20 ms, then 1 ms reads drain the rest. Each answer records the gap
    // since the previous one, so longest is the worst wait.
    for (Json::Value v = op.Read(20); !v.isNull(); v = op.Read(1)) {
      longest = std::max(longest, sinceAnswer.elapsed());
      sinceAnswer.restart();
    }
    while (!root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 1).isNull()) ++ended;
  }
  EXPECT_EQ(ended, 3);
  EXPECT_GT(total.elapsed(), 4000);  // the readings did take their time
  EXPECT_LT(longest, 1000);          // and the worker never waited for them
}

namespace {

enum class Link { Udp, Tcp, Pty };

class LinkPipelineTest : public ::testing::TestWithParam<Link> {};

// UDP and TCP use the matching simulator port, and TCP adds "tcp_udp":"tcp". Any other value takes
// the COM branch, with port 0, an empty IP address, the pty path and a baud rate of "28800".
Json::Value EntryFor(Link link, const ctlsim::Simulator& sim) {
  switch (link) {
    case Link::Udp:
      return Entry(101, sim.UdpPort());
    case Link::Tcp: {
      Json::Value e = Entry(101, sim.TcpPort());
      e["tcp_udp"] = "tcp";
      return e;
    }
    case Link::Pty:
    default: {
      Json::Value e = Entry(101, 0);
      e["Connection_Type"] = "COM";
      e["ip_address"] = "";
      e["ComPortName"] = sim.PtyPath();
      e["PortBoudRate"] = "28800";
      return e;
    }
  }
}

}  // namespace

TEST_P(LinkPipelineTest, ObjectsEventsAndActionsOverEachLink) {
  ctlsim::Simulator sim(Scenario(101));
  const Link link = GetParam();
  // Only the listener matching the parameter is started.
  ASSERT_TRUE(link == Link::Udp ? sim.StartUdp(0) : link == Link::Tcp ? sim.StartTcp(0) : sim.StartPty());
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile(kAdmin, {{"op", "pw", 5}}));
  ASSERT_TRUE(server.Start());
  TestClient root;
  ASSERT_TRUE(root.Connect());
  // Uses the ordinary Login with the name "admin" instead of LoginRoot.
  ASSERT_TRUE(root.Login("admin", kAdmin));  // an administrator may manage controllers too
  Json::Value add = EntryFor(link, sim);
  add["command"] = "add";
  root.SendSignature("BCP_CONFIG", add);
  ASSERT_FALSE(root.ReadUntil("ID_GET_BCP_LIST", 5000).isNull());
  root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", "101"}}));
  // Progress and end notices go to the root connection only; wait for the objects instead.
  Json::Value ids;
  // WaitUntil polls for up to 10 s. Its result is not checked; the ASSERT_EQ that follows catches
  // a shortfall.
  WaitUntil([&] { return (ids = root.Request("ID_GET_ALL_ID_RTO_LIST")["ID"]).size() >= 5; }, 10000);
  ASSERT_EQ(ids.size(), 5u);
  TestClient op;
  ASSERT_TRUE(op.Connect());
  ASSERT_TRUE(op.Login("op", "pw"));
  Json::Value sub(Json::objectValue);
  sub["RtoList"] = ids;
  sub["LastEventMessageId"] = "0";
  op.SendSignature("ID_SET_LIST_RTO_EVENTS", sub);
  sim.AppendEvent(Obj({{"object_type", 2}, {"tco", 3}, {"event", 260}}));
  const Json::Value ev = op.ReadUntil("ID_RTO_EVENT", 8000);
  // The event names tco 3, which, as in the fixture test, is expected on the object at index 4.
  EXPECT_EQ(ev["RTO"]["ID"].asString(), ids["4"].asString());
  const Json::Value items = op.Request("ID_GET_RTO_SUBLIST", Obj({{"RtoList", ids}}))["RtoList"];
  // Arming a detector: "OK" from the controller.
  op.SendSignature("ID_DO_ACTION", Obj({{"RTO", items["1"]["RTO"]["ID"]}, {"ACTION_ID", "257"}, {"TAG_ID", "5"}}));
  const Json::Value done = op.ReadUntil("ID_DO_ACTION_RESULT", 8000);
  EXPECT_EQ(GetString(done, "TAG_ID"), "5");
  EXPECT_EQ(GetString(done, "result"), "OK");
  // An action of another object type (a zone action on a fire detector) is refused here.
  op.SendSignature("ID_DO_ACTION", Obj({{"RTO", items["2"]["RTO"]["ID"]}, {"ACTION_ID", "257"}, {"TAG_ID", "6"}}));
  // The refusal text comes back in place of "OK", with TAG_ID "6".
  EXPECT_EQ(GetString(op.ReadUntil("ID_DO_ACTION_RESULT", 5000), "result"), "Неправильный код операции");
  // Uploads: not lower-case hexadecimal, or too long, are refused whole with the error reply.
  for (const std::string& bad : {std::string("0A1B"), std::string("zz"), std::string(2050, 'a')}) {
    root.SendSignature("ID_SEND_CONFIG", Obj({{"Configuration", bad}, {"ID_BCP", "101"}, {"TAG_ID", "9"}}));
    const Json::Value reply = root.ReadUntil("ID_SEND_CONFIG", 5000);
    EXPECT_EQ(GetString(reply, "result"), "Connection Error.") << bad.size();
  }
  // None of the refused uploads may reach the simulator.
  EXPECT_EQ(sim.ConfigUploads().size(), 0u);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// The name generator turns each parameter into a readable test suffix: Udp, Tcp or Pty.
INSTANTIATE_TEST_SUITE_P(Links, LinkPipelineTest, ::testing::Values(Link::Udp, Link::Tcp, Link::Pty),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           return std::string(info.param == Link::Udp ? "Udp" : info.param == Link::Tcp ? "Tcp" : "Pty");
                         });
