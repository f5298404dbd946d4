#pragma once
// A polling CBcp running its own thread against the simulator, and a test core that records
// (and frees) every thread message it posts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerDefines.h"
#include "cbcp.h"
#include "ctlsim.h"
#include "eventwait.h"
#include "jsonframe.h"

namespace threadtest {

// One message as the core saw it; pointers are copied out and freed on arrival.
struct Posted {
  long mes = 0, w = 0, l = 0;
  ProtocolRecord rec;     // 1028
  TcoStatus state;        // 1027
  std::string status;     // 1042: "CONNECTION_STATUS"
  Posted() = default;
  Posted(const Posted& o) : mes(o.mes), w(o.w), l(o.l), rec(o.rec), state(o.state), status(o.status) {}
};

class TestCore {
 public:
  void Attach(CBcp& bcp) {
    QObject::connect(&bcp, &CThread::sPostMessage, [this](long m, long w, long l, long) { Take(m, w, l); });
    QObject::connect(&bcp, &CBcp::sPostRtoState, [this](long m, long w, long l, long) { Take(m, w, l); });
  }
  // Waits until `pred` holds for the messages so far (at most `ms`).
  bool WaitFor(const std::function<bool(const std::vector<Posted>&)>& pred, int ms = 10000) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(mPosted); });
  }
  // Runs `f` once, in the posting thread, when the first message `mes` arrives.
  void SetOnFirst(long mes, std::function<void()> f) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnFirstMes = mes;
    mOnFirst = std::move(f);
  }
  std::vector<Posted> Snapshot() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPosted;
  }

 private:
  void Take(long m, long w, long l) {
    Posted p;
    p.mes = m;
    p.w = w;
    p.l = l;
    if (m == MES_PROTOCOL_RECORD) {
      auto* r = reinterpret_cast<PostedRecord*>(l);
      p.rec = r->record;
      delete r;
    } else if (m == MES_TCO_STATE) {
      auto* s = reinterpret_cast<TcoStatus*>(l);
      p.state.m_State = s->m_State;
      p.state.bNotExist = s->bNotExist;
      delete s;
    } else if (m == MES_CONNECTION_STATUS) {
      auto* v = reinterpret_cast<Json::Value*>(l);
      p.status = JsonFrame::GetString(*v, "CONNECTION_STATUS");
      delete v;
    } else if (m == MES_RTO_EVENT) {
      delete reinterpret_cast<ControllerEvent*>(l);
    }
    std::function<void()> first;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mPosted.push_back(p);
      if (m == mOnFirstMes && mOnFirst) first.swap(mOnFirst);
      mCv.notify_all();
    }
    if (first) first();
  }
  long mOnFirstMes = -1;
  std::function<void()> mOnFirst;
  std::mutex mMutex;
  std::condition_variable mCv;
  std::vector<Posted> mPosted;
};

inline size_t Count(const std::vector<Posted>& v, long mes) {
  size_t n = 0;
  for (const Posted& p : v) n += p.mes == mes;
  return n;
}
inline bool IsConnectionRecord(const ProtocolRecord& r) {
  return r.ObjectType == ROBJTYPE_HARDWARE && (r.Event == 0x210C || r.Event == 0x210B);
}
// The controller's own event records (1028 without the connection records), in order.
inline std::vector<ProtocolRecord> Events(const std::vector<Posted>& v) {
  std::vector<ProtocolRecord> out;
  for (const Posted& p : v)
    if (p.mes == MES_PROTOCOL_RECORD && !IsConnectionRecord(p.rec)) out.push_back(p.rec);
  return out;
}
inline std::vector<uint16_t> ConnectionEvents(const std::vector<Posted>& v) {
  std::vector<uint16_t> out;
  for (const Posted& p : v)
    if (p.mes == MES_PROTOCOL_RECORD && IsConnectionRecord(p.rec)) out.push_back(p.rec.Event);
  return out;
}
inline std::vector<std::string> Statuses(const std::vector<Posted>& v) {
  std::vector<std::string> out;
  for (const Posted& p : v)
    if (p.mes == MES_CONNECTION_STATUS) out.push_back(p.status);
  return out;
}

enum class Transport { Udp, Tcp, Pty };
inline std::string Name(Transport t) { return t == Transport::Udp ? "udp" : t == Transport::Tcp ? "tcp" : "pty"; }

// Event i: a detector event whose time tells its place in the log.
inline Json::Value EventJson(int i) {
  Json::Value e;
  e["time"] = 850640400 + i;
  e["object_type"] = 2;
  e["tco"] = 1;
  e["event"] = 258;
  e["param_type"] = 0;
  e["param_data"] = 0;
  return e;
}

// A scenario of `detectors` detectors in zone 1 (numbers 1..n, state 257 + i); marked ones
// and events as given.
inline Json::Value Scenario(int detectors, bool marked, int events, int eventsPerReply = 8) {
  Json::Value s;
  s["serial"] = 4660;
  s["version"]["major"] = 4;
  s["version"]["minor"] = 6;
  s["version"]["cfg_major"] = 2;
  s["version"]["cfg_minor"] = 1;
  s["events_per_reply"] = eventsPerReply;
  s["users"][0]["id"] = 5;
  s["users"][0]["rights"] = true;
  s["words"][0]["id"] = 128;
  s["words"][0]["hex"] = "4F E4 B8 63";
  s["zones"][0]["number"] = "1";
  s["zones"][0]["word"] = 128;
  s["zones"][0]["status"] = 0;
  for (int i = 0; i < detectors; ++i) {
    Json::Value d;
    d["id"] = i + 1;
    d["zone"] = "1";
    d["type"] = 1;
    d["number"] = "1." + std::to_string(i + 1);
    d["word"] = 128;
    d["element"] = i + 1;
    d["state"] = 257 + i;
    d["marked"] = marked;
    s["detectors"].append(d);
  }
  s["events"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < events; ++i) s["events"].append(EventJson(i));
  return s;
}
// Starts the simulator on `t` and a CBcp for it (polling on, short idle pause); the thread
// is started by Start() so a test can prepare the CBcp first.
class ThreadSim : public ::testing::Test {
 protected:
  void Open(Transport t, const Json::Value& scenario, QList<TcoStatus*>* tcos = nullptr) {
    sim = std::make_unique<ctlsim::Simulator>(scenario);
    ASSERT_TRUE(sim->Valid()) << sim->Error();
    const uint16_t serial = sim->Serial();
    switch (t) {
      case Transport::Udp:
        ASSERT_TRUE(sim->StartUdp());
        bcp = std::make_unique<CBcp>(serial, "127.0.0.1", "255.0.0.0", "0.0.0.0", sim->UdpPort(), udp, 2000, tcos, nullptr);
        ASSERT_TRUE(bcp->InitBcp("LAN", false));
        break;
      case Transport::Tcp:
        ASSERT_TRUE(sim->StartTcp());
        bcp = std::make_unique<CBcp>(serial, "127.0.0.1", "255.0.0.0", "0.0.0.0", sim->TcpPort(), tcp, 2000, tcos, nullptr);
        bcp->InitBcp("LAN", false);  // before the thread runs it cannot connect; the thread connects on first use
        break;
      case Transport::Pty:
        ASSERT_TRUE(sim->StartPty());
        bcp = std::make_unique<CBcp>(serial, "", "", "", 0, udp, 2000, tcos, nullptr);
        bcp->SetSerialPortConfiguration(QString::fromStdString(sim->PtyPath()), 28800);
        ASSERT_TRUE(bcp->InitBcp("COM", false));
        break;
    }
    bcp->SetIdleSleepMs(20);
    bcp->setRequestEnable(true);
    core.Attach(*bcp);
  }
  // As the fleet does: the CBcp lives in its own thread, so its sockets and slots are there.
  void Start() {
    bcp->moveToThread(bcp.get());
    bcp->StartThread();
  }
  void TearDown() override {
    bcp.reset();
    sim.reset();
  }
  // Waits until the thread has sent `n` more requests of command `cmd`.
  bool WaitRequests(uint8_t cmd, size_t n, int ms = 10000) {
    const size_t target = sim->RequestCount(cmd) + n;
    return WaitUntil([&] { return sim->RequestCount(cmd) >= target; }, ms);
  }

  std::unique_ptr<ctlsim::Simulator> sim;
  TestCore core;  // outlives the CBcp: it is destroyed after it
  std::unique_ptr<CBcp> bcp;
};

}  // namespace threadtest
