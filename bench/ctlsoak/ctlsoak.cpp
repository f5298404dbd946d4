// Soak of the controller link (not run by CI): the real server with 8 simulated controllers,
// 4 over UDP and 4 over TCP, for 10 minutes (or the seconds given as the first argument).
// A fifth of the replies are dropped or come late, or a third of the event requests are
// refused as busy (by controller); every 30 s one controller is edited (its
// link switched between UDP and TCP) and another renumbered; the controllers' event indexes
// wrap every few hundred records. Every event must reach the subscribed client exactly once
// and on its own object. Prints the events, duplicates, losses, wrong objects and wraps.
// Run it where port 8081 is free (a network namespace of its own), e.g. `ctlsoak 60`.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controllerserver.h"
#include "ctlsim.h"

using servertest::Entry;
using servertest::kAdmin;
using servertest::Obj;

namespace {

constexpr int kControllers = 8;
constexpr int kDetectors = 4;
constexpr int kIndexWrap = 300;
constexpr uint32_t kTimeBase = 631152000;  // 01.01.2020, packed; event n is stamped kTimeBase + n
constexpr int kChangeEverySec = 30;

struct Controller {
  std::unique_ptr<ctlsim::Simulator> sim;
  int serial = 0;
  bool tcp = false;
  std::map<int, std::string> objectOf;  // detector number -> object id
};

Json::Value ScenarioFor(int serial, int index) {
  Json::Value s = Obj({{"serial", serial}, {"clock", "host"}, {"events_per_reply", 8},
                       {"event_index_wrap", kIndexWrap}, {"event_index_start", (index * 37) % kIndexWrap}});
  s["zones"].append(Obj({{"number", "1"}}));
  for (int d = 1; d <= kDetectors; ++d)
    s["detectors"].append(Obj({{"id", d}, {"zone", "1"}, {"type", 1}, {"number", "1." + std::to_string(d)}, {"state", 257}}));
  return s;
}

Json::Value EntryOf(const Controller& c) {
  Json::Value e = Entry(c.serial, c.tcp ? c.sim->TcpPort() : c.sim->UdpPort());
  e["tcp_udp"] = c.tcp ? "tcp" : "udp";
  return e;
}

std::string Stamp(uint32_t n) {
  char s[32];
  std::snprintf(s, sizeof s, "%02u.01.2020 %02u:%02u:%02u", 1 + n / 86400, n / 3600 % 24, n / 60 % 60, n % 60);
  return s;
}

int gSeconds = 600;

class Soak : public servertest::ControllerServer {
 protected:
  bool Prepare() {
    for (int i = 0; i < kControllers; ++i) {
      Controller c;
      c.serial = 201 + i;
      c.tcp = i % 2 == 1;
      c.sim = std::make_unique<ctlsim::Simulator>(ScenarioFor(c.serial, i));
      // Both listeners, so that an edit can switch the link; the TCP one on the UDP one's number.
      if (!c.sim->StartUdp(0) || !c.sim->StartTcp(c.sim->UdpPort())) return false;
      Store(EntryOf(c));
      Load(c.serial);
      mControllers.push_back(std::move(c));
    }
    const auto byTco = SubscribeAll(mOp);
    for (Controller& c : mControllers)
      for (int d = 1; d <= kDetectors; ++d) c.objectOf[d] = byTco.at(std::to_string(c.serial) + " " + std::to_string(d));
    for (size_t i = 0; i < mControllers.size(); ++i) {
      ctlsim::Faults f;
      f.percent = 20;
      if (i % 3 == 0) {
        f.drop = true;
      } else if (i % 3 == 1) {
        f.delayMs = 1300;  // past the link's wait: the reply arrives late, during the next exchange
      } else {
        // Busy: the event request is refused, and the acknowledgement it carries not taken, so
        // the controller brings records handed over already again.
        f.returnCode = 51;
        f.command = 0x8D;
        f.percent = 30;
      }
      mControllers[i].sim->SetFaults(f);
    }
    return true;
  }

  void Run(int seconds) {
    std::atomic<bool> generating{true};
    std::thread generator([&] { Generate(generating); });
    QElapsedTimer clock;
    clock.start();
    qint64 nextChange = kChangeEverySec * 1000;
    while (clock.elapsed() < seconds * 1000LL) {
      Receive(200);
      if (clock.elapsed() >= nextChange) {
        Change();
        nextChange += kChangeEverySec * 1000;
      }
    }
    generating = false;
    generator.join();
    for (Controller& c : mControllers) c.sim->ClearFaults();
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 60000 && Delivered() < mSent.size()) Receive(500);
    Report(clock.elapsed());
  }

  void Generate(std::atomic<bool>& generating) {
    std::minstd_rand random(7);
    while (generating) {
      const size_t k = random() % mControllers.size();
      const int detector = 1 + static_cast<int>(random() % kDetectors);
      uint32_t n;
      {
        std::lock_guard<std::mutex> lock(mMutex);
        n = static_cast<uint32_t>(mSent.size());
        mSent.push_back(mControllers[k].objectOf.at(detector));
      }
      mControllers[k].sim->AppendEvent(Obj({{"object_type", 2}, {"tco", detector}, {"event", 260}, {"time", kTimeBase + n}}));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void Receive(int ms) {
    const Json::Value ev = mOp.ReadUntil("ID_RTO_EVENT", ms);
    if (ev.isNull()) return;
    std::string time = JsonFrame::GetString(ev, "Time");
    while (!time.empty() && time.back() == ' ') time.pop_back();
    const std::string stamp = JsonFrame::GetString(ev, "Date") + " " + time;
    ++mReceived[stamp];
    mObjectOf[stamp] = ev["RTO"]["ID"].asString();
  }

  // One edit (UDP and TCP swapped) and one renumber (by 100, and back), of two controllers.
  void Change() {
    Controller& edited = mControllers[mChanges % mControllers.size()];
    edited.tcp = !edited.tcp;
    Store(EntryOf(edited));
    Controller& renumbered = mControllers[(mChanges + 3) % mControllers.size()];
    const int to = renumbered.serial < 300 ? renumbered.serial + 100 : renumbered.serial - 100;
    root.SendSignature("ID_CHANGE_BCP_NUMBER", Obj({{"OLD_NUMBER", std::to_string(renumbered.serial)}, {"NEW_NUMBER", std::to_string(to)}}));
    root.Request("ID_GET_BCP_LIST", Json::Value(), 10000);  // the renumber is done once this is answered
    renumbered.sim->SetSerial(static_cast<uint16_t>(to));
    renumbered.serial = to;
    ++mChanges;
  }

  size_t Delivered() const {
    size_t n = 0;
    for (uint32_t i = 0; i < mSent.size(); ++i) n += mReceived.count(Stamp(i)) != 0;
    return n;
  }

  void Report(qint64 ms) {
    size_t duplicates = 0, losses = 0, wrongObject = 0, wraps = 0;
    for (uint32_t i = 0; i < mSent.size(); ++i) {
      const auto it = mReceived.find(Stamp(i));
      if (it == mReceived.end()) {
        ++losses;
        continue;
      }
      duplicates += static_cast<size_t>(it->second - 1);
      if (it->second > 1) std::printf("event %u on object %s came %d times\n", i, mSent[i].c_str(), it->second);
      wrongObject += mObjectOf[Stamp(i)] != mSent[i];
    }
    for (size_t i = 0; i < mControllers.size(); ++i)
      wraps += ((i * 37) % kIndexWrap + mControllers[i].sim->EventCount()) / kIndexWrap;
    std::printf("soak %.0f s, %d controllers, %zu edits and %zu renumbers\n", ms / 1000.0, kControllers, mChanges, mChanges);
    std::printf("events %zu  delivered %zu  duplicates %zu  losses %zu  wrong object %zu  index wraps %zu\n",
                mSent.size(), Delivered(), duplicates, losses, wrongObject, wraps);
    std::printf("duplicates per event %.4f  losses per event %.4f\n", mSent.empty() ? 0.0 : double(duplicates) / mSent.size(),
                mSent.empty() ? 0.0 : double(losses) / mSent.size());
    EXPECT_EQ(duplicates, 0u);
    EXPECT_EQ(losses, 0u);
    EXPECT_EQ(wrongObject, 0u);
  }

  std::vector<Controller> mControllers;
  TestClient mOp;
  std::mutex mMutex;
  std::vector<std::string> mSent;  // event n -> the object it names
  std::map<std::string, int> mReceived;
  std::map<std::string, std::string> mObjectOf;
  size_t mChanges = 0;
};

TEST_F(Soak, EveryEventOnceOnItsOwnObject) {
  ASSERT_TRUE(Prepare());
  Run(gSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) gSeconds = std::max(10, std::atoi(argv[1]));
  return RUN_ALL_TESTS();
}
