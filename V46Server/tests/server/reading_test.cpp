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
