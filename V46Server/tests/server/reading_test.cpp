// Every configuration reading ends with its result for the controller asked for, also when
// there is no such controller or it falls silent; none is carried out later unasked.
#include "controllerserver.h"
#include "ctlsim.h"

using namespace servertest;
using JsonFrame::GetString;

namespace {

Json::Value Detectors(int serial, int count) {
  Json::Value s = Obj({{"serial", serial}, {"clock", "host"}, {"events_per_reply", 8}});
  s["zones"].append(Obj({{"number", "1"}}));
  for (int d = 1; d <= count; ++d)
    s["detectors"].append(Obj({{"id", d}, {"zone", "1"}, {"type", 1}, {"number", "1." + std::to_string(d)}, {"state", 257}}));
  return s;
}

class ReadingEnd : public ControllerServer {
 protected:
  Json::Value Read(const char* serial) {
    root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", serial}}));
    return root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 40000);
  }
};

}  // namespace

TEST_F(ReadingEnd, ReadingOfAControllerTheServerDoesNotHoldEndsAsNotRead) {
  const Json::Value end = Read("4321");
  ASSERT_FALSE(end.isNull());
  EXPECT_EQ(GetString(end, "Result"), "Error");
  EXPECT_EQ(GetString(end, "serial_number"), "4321");
}

TEST_F(ReadingEnd, ControllerSilentAfterAReadingEndsTheNextOneAsNotReadAndNothingRunsLater) {
  ctlsim::Simulator sim(Detectors(101, 40));
  ASSERT_TRUE(sim.StartUdp(0));
  Store(Entry(101, sim.UdpPort()));
  Load(101);  // the state poll of 40 detectors follows
  ctlsim::Faults silent;
  silent.drop = true;
  sim.SetFaults(silent);
  const Json::Value end = Read("101");
  ASSERT_FALSE(end.isNull()) << "no end of the reading";
  EXPECT_EQ(GetString(end, "Result"), "Error");
  EXPECT_EQ(GetString(end, "serial_number"), "101");

  // The controller answers again: nothing reads it without being asked.
  const size_t readings = sim.RequestCount(0x84);
  sim.ClearFaults();
  const size_t idle = sim.TotalRequests();
  ASSERT_TRUE(WaitUntil([&] { return sim.TotalRequests() > idle + 20; }, 30000));
  EXPECT_EQ(sim.RequestCount(0x84), readings);
}

// The controller goes while its configuration is being read (or while the reading waits in
// its queue): the console is told at once that the reading ended without being read.
TEST_F(ReadingEnd, AReadingEndsWhenItsControllerIsDeletedEditedOrRenumbered) {
  const auto slowZones = [](int serial) {
    Json::Value s = Obj({{"serial", serial}, {"clock", "host"}});
    for (int z = 1; z <= 4; ++z) {
      s["zones"].append(Obj({{"number", std::to_string(z)}}));
      for (int d = 1; d <= 10; ++d)
        s["detectors"].append(Obj({{"id", z * 100 + d}, {"zone", std::to_string(z)}, {"type", 1},
                                   {"number", std::to_string(z) + "." + std::to_string(d)}, {"state", 257}}));
    }
    auto sim = std::make_unique<ctlsim::Simulator>(s);
    ctlsim::Faults slow;
    slow.delayMs = 60;
    slow.command = 0x84;  // only the configuration replies: over 2 s for the whole reading
    sim->SetFaults(slow);
    return sim;
  };
  const struct {
    const char* what;
    int serial;
    bool duringReading;  // else sent right behind the request to read
    std::function<void(TestClient&, const Json::Value& entry)> change;
  } cases[] = {
      {"deleted", 101, true,
       [](TestClient& root, const Json::Value& entry) {
         Json::Value del = entry;
         del["command"] = "delete";
         root.SendSignature("BCP_CONFIG", del);
       }},
      {"edited to another port", 102, false,
       [](TestClient& root, const Json::Value& entry) {
         Json::Value edit = entry;
         edit["command"] = "edit";
         edit["port"] = "9";
         root.SendSignature("BCP_CONFIG", edit);
       }},
      {"renumbered", 103, true,
       [](TestClient& root, const Json::Value&) {
         root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", "103"}, {"NEW_NUMBER", "104"}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto sim = slowZones(c.serial);
    ASSERT_TRUE(sim->StartUdp(0));
    const Json::Value entry = Entry(c.serial, sim->UdpPort());
    Store(entry);
    root.SendSignature("BCP_CONFIG", Obj({{"command", "load_configuration"}, {"serial_number", std::to_string(c.serial)}}));
    if (c.duringReading) {
      ASSERT_FALSE(root.ReadUntil("ID_PORCESS_CONFIG_LOADING", 10000).isNull());
    }
    c.change(root, entry);
    const Json::Value end = root.ReadUntil("ID_PORCESS_CONFIG_LOADING_END", 10000);
    if (end.isNull()) {
      ADD_FAILURE() << "no end of the reading";
      continue;
    }
    // An edit takes effect between two polling steps: seldom, the reading had begun and
    // was carried out before it.
    if (c.duringReading || end.isMember("Result")) {
      EXPECT_EQ(GetString(end, "Result"), "Error");
      EXPECT_EQ(GetString(end, "serial_number"), std::to_string(c.serial));
    }
    // Told once: nothing more comes for it.
    EXPECT_FALSE(root.Request("ID_GET_BCP_LIST").isNull());
    for (Json::Value more; !(more = root.Read(200)).isNull();)
      EXPECT_NE(GetString(more, "Signature"), "ID_PORCESS_CONFIG_LOADING_END");
  }
}
