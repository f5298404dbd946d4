// The polling thread against the simulator over UDP on loopback:
//  - latency from an event entering the controller's log to its object event (1029) reaching the core,
//    against the idle period (the thread's pause between idle steps);
//  - event records per second while the controller holds a backlog of 10,000 records,
//    against the raw exchange rate of the same link measured in the same run (15 records
//    per exchange).
// Prints the figures and their ratios to the references.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "ServerDefines.h"
#include "cbcp.h"
#include "ctlsim.h"
#include "medians.h"
#include "rtoregistry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecordsPerReply = 15;
constexpr int kBacklog = 10000;
constexpr int kLatencySamples = 25;

Json::Value Scenario(int events) {
  Json::Value s;
  s["serial"] = 4660;
  s["events_per_reply"] = kRecordsPerReply;
  s["events"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < events; ++i) {
    Json::Value e;
    e["time"] = 850640400 + i;
    e["object_type"] = 2;
    e["tco"] = 1;
    e["event"] = 258;
    e["param_type"] = 0;
    e["param_data"] = 0;
    s["events"].append(e);
  }
  return s;
}

// Counts the detector event records that reach the core (connection records aside).
// With `countJson`, counts the object events (1029) instead.
class Core {
 public:
  explicit Core(bool countJson = false) : mCountJson(countJson) {}
  void Attach(CBcp& bcp) {
    QObject::connect(&bcp, &CThread::sPostMessage, [this](long m, long, long l, long) {
      if (m == MES_PROTOCOL_RECORD) {
        auto* r = reinterpret_cast<PostedRecord*>(l);
        const bool own = r->record.ObjectType == ROBJTYPE_TCO;  // not a connection record
        delete r;
        if (own && !mCountJson) Arrived();
      } else if (m == MES_CONNECTION_STATUS) {
        delete reinterpret_cast<Json::Value*>(l);
      } else if (m == MES_RTO_EVENT) {
        delete reinterpret_cast<ControllerEvent*>(l);
        if (mCountJson) Arrived();
      }
    });
    QObject::connect(&bcp, &CBcp::sPostRtoState, [](long, long, long l, long) { delete reinterpret_cast<TcoStatus*>(l); });
  }
  bool WaitCount(size_t n, int ms) {
    std::unique_lock<std::mutex> lock(mMutex);
    mTarget = n;
    return mCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return mCount >= n; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
  }
  Clock::time_point Last() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLast;
  }
  Clock::time_point First() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirst;
  }

 private:
  void Arrived() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLast = Clock::now();
    if (mCount++ == 0) mFirst = mLast;
    if (mCount == mTarget) mCv.notify_all();  // one wake-up per wait, not per record
  }
  const bool mCountJson;
  std::mutex mMutex;
  std::condition_variable mCv;
  size_t mCount = 0;
  size_t mTarget = 0;
  Clock::time_point mFirst, mLast;
};

// A link used from this thread (run flag set as if its thread ran).
class RawLink : public CBcp {
 public:
  RawLink(uint16_t serial, int port) : CBcp(serial, "127.0.0.1", "255.0.0.0", "0.0.0.0", port, udp, 2000, nullptr, nullptr) {
    bRun = true;
  }
};

std::unique_ptr<CBcp> StartThread(ctlsim::Simulator& sim, Core& core, int idleMs) {
  auto bcp = std::make_unique<CBcp>(sim.Serial(), "127.0.0.1", "255.0.0.0", "0.0.0.0", sim.UdpPort(), udp, 2000, nullptr, nullptr);
  bcp->InitBcp("LAN", false);
  bcp->SetIdleSleepMs(idleMs);
  bcp->setRequestEnable(true);
  core.Attach(*bcp);
  bcp->moveToThread(bcp.get());
  bcp->StartThread();
  return bcp;
}

// Exchanges per second of event requests answered with 15 records each.
double RawExchangeRate() {
  ctlsim::Simulator sim(Scenario(kRecordsPerReply * 4));
  sim.StartUdp();
  RawLink link(sim.Serial(), sim.UdpPort());
  link.InitBcp("LAN", false);
  const CMD_GetProtocol cmd(-1);  // from the acknowledged cursor, which never moves here
  PACKET out;
  int len = 0;
  constexpr int kExchanges = 3000;
  const auto t0 = Clock::now();
  int ok = 0;
  for (int i = 0; i < kExchanges; ++i) ok += link.SendCmdToBcp(&cmd, sizeof(cmd), out, &len) == 0 && len > 200;
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (ok != kExchanges) std::printf("raw exchanges: %d of %d answered in full\n", ok, kExchanges);
  return kExchanges / s;
}

// Records per second from the first record to the last, and from the thread's start.
std::pair<double, double> BacklogRate() {
  ctlsim::Simulator sim(Scenario(kBacklog));
  sim.StartUdp();
  Core core;
  const auto t0 = Clock::now();
  auto bcp = StartThread(sim, core, 500);
  if (!core.WaitCount(kBacklog, 120000)) std::printf("backlog: only %zu records arrived\n", core.Count());
  const double drain = std::chrono::duration<double>(core.Last() - core.First()).count();
  const double total = std::chrono::duration<double>(core.Last() - t0).count();
  return {(core.Count() - 1) / drain, core.Count() / total};
}

// To the object event (1029) of a detector that the registry holds.
std::vector<double> Latencies(int idleMs) {
  RTO32 det;
  det.ID = 1;
  det.ParentHWID = 4660;
  det.HWObjectType = 1;
  det.RTOType = 1;
  det.SetTcoId(4660, 1);
  det.SetName("Detector 1.1");
  Registry().AddRto(det);
  ctlsim::Simulator sim(Scenario(0));
  sim.StartUdp();
  Core core(true);
  auto bcp = StartThread(sim, core, idleMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * idleMs));
  std::mt19937 rng(46);
  std::uniform_int_distribution<int> pause(0, idleMs);
  std::vector<double> ms;
  for (int i = 0; i < kLatencySamples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
    Json::Value e;
    e["time"] = 850640400 + kBacklog + 1000 + i;
    e["object_type"] = 2;
    e["tco"] = 1;
    e["event"] = 258;
    e["param_type"] = 0;
    e["param_data"] = 0;
    const size_t before = core.Count();
    const auto t0 = Clock::now();
    sim.AppendEvent(e);
    if (!core.WaitCount(before + 1, 5000)) {
      std::printf("latency: event %d did not arrive\n", i);
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(core.Last() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

}  // namespace

// The thread's own walk through the backlog done from this thread, for comparison.
double WalkRate() {
  ctlsim::Simulator sim(Scenario(kBacklog));
  sim.StartUdp();
  RawLink link(sim.Serial(), sim.UdpPort());
  link.InitBcp("LAN", false);
  PACKET out;
  int len = 0;
  int16_t index = -1;
  int records = 0, exchanges = 0;
  const auto t0 = Clock::now();
  while (records < kBacklog && exchanges < 5 * kBacklog) {
    const CMD_GetProtocol cmd(index);
    ++exchanges;
    if (link.SendCmdToBcp(&cmd, sizeof(cmd), out, &len) != 0) continue;
    PACKET f;
    int flen = 0;
    const RESP_Base* r = link.GetBcpUdpReplay(out, len, f, &flen);
    const auto* p = r ? GetReplyRecord<RESP_GetProtocol>(f, flen) : nullptr;
    if (!p || p->m_RetCode) continue;
    records += p->RecordCount(f[5]);
    index = p->Index;
  }
  return records / std::chrono::duration<double>(Clock::now() - t0).count();
}

using bench::Median;

int main() {
  // Raw rate and backlog alternate, five rounds; the medians are compared (the machine is shared).
  constexpr int kRounds = 5;
  std::vector<double> raws, walks, drains, totals, ratios;
  for (int r = 0; r < kRounds; ++r) {
    raws.push_back(RawExchangeRate());
    walks.push_back(WalkRate());
    const auto backlog = BacklogRate();
    drains.push_back(backlog.first);
    totals.push_back(backlog.second);
    ratios.push_back(backlog.first / (raws.back() * kRecordsPerReply));
  }
  const double raw = Median(raws);
  std::printf("raw exchange rate (15 records each), median of %d:  %.0f exchanges/s = %.0f records/s\n", kRounds, raw,
              raw * kRecordsPerReply);
  std::printf("the same walk through the backlog from the caller's thread, without the polling thread: %.0f records/s\n",
              Median(walks));
  std::printf("backlog of %d records drained at:  %.0f records/s; ratio to raw, median of %d rounds: %.2f (min %.2f, max %.2f;"
              " target >= 0.80); from the thread's start (connection included): %.0f records/s\n",
              kBacklog, Median(drains), kRounds, Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), Median(totals));
  constexpr int kIdleMs = 500;
  const std::vector<double> ms = Latencies(kIdleMs);
  if (ms.empty()) return 1;
  const double median = ms[ms.size() / 2];
  std::printf("event to core (1029) latency over %zu events: median %.1f ms, min %.1f, max %.1f; median / idle period %.2f"
              " (target: median <= idle + 20 ms = %d ms)\n",
              ms.size(), median, ms.front(), ms.back(), median / kIdleMs, kIdleMs + 20);
  return 0;
}
