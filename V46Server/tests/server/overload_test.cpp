// Subscribers that do not keep up: the server's memory stays bounded, every subscriber that
// reads gets every event once and in order, and one that stops reading is closed while the
// ring still holds what it was not sent, so that it replays from its last event on its
// return without a gap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "eventwait.h"
#include "hostileflood.h"
#include "jsonframe.h"
#include "loopback.h"
#include "memoryenv.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"

using JsonFrame::GetString;

namespace {

constexpr int kControllers = 2;
constexpr int kEventsEach = 1500;
constexpr int kEventsPerSecondEach = 150;

// One subscriber on a raw socket. Each controller's events must come in its own order, each
// once; the event numbers of the server, all consecutive here (every object is subscribed),
// must not skip.
struct Subscriber {
  explicit Subscriber(const streamsite::Site& s) : site(s), next(kControllers, 0) {}

  void Open() {
    fd = ConnectLoopback(8081);
    in.clear();
    Json::Value login(Json::objectValue);
    login["Signature"] = "ID_AUTHORIZATION";
    login["Login"] = "op";
    login["Password"] = "pw";
    Json::Value subscription = site.subscription;
    subscription["LastEventMessageId"] = std::to_string(lastNumber);
    WriteAll(fd, JsonFrame::Frame(login) + JsonFrame::Frame(subscription));
    Ping();
  }
  // The answer comes after everything the server sent before on this connection, the
  // answers to the requests before it included.
  void Ping() {
    answered = false;
    Json::Value ping(Json::objectValue);
    ping["Signature"] = "ID_PING";
    WriteAll(fd, JsonFrame::Frame(ping));
  }
  bool WaitAnswered(int ms = 10000) {
    return WaitUntil([&] { return !Read(1) || answered; }, ms) && answered;
  }
  // Takes what the socket holds; false once the server has closed the connection.
  bool Read(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return false;
    in.append(buf, static_cast<size_t>(n));
    TakeFrames(in, [this](const std::string& frame) { Take(frame); });
    return true;
  }
  void Take(const std::string& text) {
    Json::Value v;
    if (!JsonFrame::Parse(text, v)) return;
    if (GetString(v, "Signature") == "ID_PING") answered = true;
    if (GetString(v, "Signature") != "ID_RTO_EVENT") return;
    const uint32_t number = static_cast<uint32_t>(std::stoul(GetString(v, "EventCurrentId", "0")));
    if (lastNumber != 0 && number != lastNumber + 1 && !skips++) firstSkip = {lastNumber, number};
    lastNumber = number;
    const auto c = site.controllerOf.find(std::stol(v["RTO"]["ID"].asString()));
    const long n = streamsite::NumberOf(GetString(v, "EventParametrs"));
    if (c == site.controllerOf.end() || n != next[static_cast<size_t>(c->second)]) {
      ++disorder;
      return;
    }
    ++next[static_cast<size_t>(c->second)];
  }
  bool Complete() const {
    for (long n : next)
      if (n < kEventsEach) return false;
    return true;
  }

  const streamsite::Site& site;
  int fd = -1;
  std::string in;
  std::vector<long> next;  // per controller, the number expected next
  uint32_t lastNumber = 0;
  int skips = 0, disorder = 0;
  bool answered = false;  // the answer to the last ping came
  std::pair<uint32_t, uint32_t> firstSkip;  // the numbers before and after the first gap
};

// Waits for a log line forwarded to the root connection that holds `text`.
bool WaitForLogLine(TestClient& root, const std::string& text, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    const Json::Value v = root.ReadUntil("ID_LOG_RECORD", 50);
    if (GetString(v, "LogRecord").find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(Overload, ASubscriberThatStopsReadingIsClosedAndReplaysWithoutAGapWhileTheOthersGetEverything) {
  std::signal(SIGPIPE, SIG_IGN);
  ServerProcess server;
  streamsite::Site site;
  {
    ScopedServerEnv env;
    ASSERT_TRUE(streamsite::Load(server, kControllers, site));
  }
  TestClient root;
  ASSERT_TRUE(root.Connect());
  ASSERT_TRUE(root.LoginRoot("adminpw"));
  Json::Value log(Json::objectValue);
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"OnOff", "1"}, {"BcpProtocolOnOff", "0"},
                                   {"Level", "3"}, {"RecordOnOff", "0"}, {"LogFileName", "Log.txt"}})
    log[key] = value;
  root.SendSignature("ID_SET_LOG_STATUS", log);

  std::vector<std::unique_ptr<Subscriber>> readers;
  for (int i = 0; i < 2; ++i) {
    readers.push_back(std::make_unique<Subscriber>(site));
    readers.back()->Open();
  }
  Subscriber stopped(site);
  stopped.Open();  // once subscribed, it never reads until it comes back
  for (auto& r : readers) ASSERT_TRUE(r->WaitAnswered());
  ASSERT_TRUE(stopped.WaitAnswered());
  ASSERT_TRUE(streamsite::WaitSettled(site));
  const long before = ProcStatusKb(server.Pid(), "VmRSS");
  std::ofstream("/proc/" + std::to_string(server.Pid()) + "/clear_refs") << "5";  // the peak starts here

  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int e = 0; e < kEventsEach; ++e) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * e / kEventsPerSecondEach));
      for (int c = 0; c < kControllers; ++c) streamsite::AppendEvent(site, c, e);
    }
    feeding = false;
  });
  std::atomic<bool> reading{true};
  std::thread readerThread([&] {
    while (reading)
      for (auto& r : readers) r->Read(5);
  });

  // The stopped subscriber learns of its end only when it reads again: the test learns of
  // it from the server's log, and then the subscriber comes back at once.
  EXPECT_TRUE(WaitForLogLine(root, "does not read its events", 20000));
  bool open = true;
  for (auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       open && std::chrono::steady_clock::now() < drained;)
    open = stopped.Read(100);
  EXPECT_FALSE(open) << "the server closed the subscriber that stopped reading";
  const uint32_t lastBeforeReturn = stopped.lastNumber;
  ::close(stopped.fd);
  stopped.Open();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end && !stopped.Complete() && stopped.Read(20)) {
  }
  feeder.join();
  WaitUntil([&] { return readers[0]->Complete() && readers[1]->Complete(); }, 10000);
  reading = false;
  readerThread.join();

  EXPECT_GT(lastBeforeReturn, 0u);
  EXPECT_TRUE(stopped.Complete()) << "stopped one, per controller: " << stopped.next[0] << " " << stopped.next[1];
  EXPECT_EQ(stopped.skips, 0) << "its replay began after its last event and went on without a gap: "
                              << stopped.firstSkip.first << " then " << stopped.firstSkip.second;
  EXPECT_EQ(stopped.disorder, 0);
  for (const auto& r : readers) {
    EXPECT_TRUE(r->Complete()) << r->next[0] << " " << r->next[1];
    EXPECT_EQ(r->skips, 0);
    EXPECT_EQ(r->disorder, 0);
  }
  const long peak = ProcStatusKb(server.Pid(), "VmHWM");
  EXPECT_LT(peak - before, 32 * 1024) << "resident memory grew from " << before << " KB to a peak of " << peak << " KB";
  for (auto& r : readers) ::close(r->fd);
  ::close(stopped.fd);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A replay runs to its end in the worker before anything else is posted, so it cannot
// interleave with live events or with another replay: connections that subscribe with a
// mark in the past while events stream in, and one that subscribes again and again, get
// every number once and in order, replay and live alike.
TEST(Overload, ReplaysAndLiveEventsOfAConnectionComeInTheOrderOfTheNumbers) {
  std::signal(SIGPIPE, SIG_IGN);
  ServerProcess server;
  streamsite::Site site;
  ASSERT_TRUE(streamsite::Load(server, kControllers, site));
  Subscriber first(site);
  first.Open();
  ASSERT_TRUE(first.WaitAnswered());
  ASSERT_TRUE(streamsite::WaitSettled(site));
  constexpr int kBurst = 600;
  for (int e = 0; e < kBurst; ++e)
    for (int c = 0; c < kControllers; ++c) streamsite::AppendEvent(site, c, e);
  for (int waited = 0; waited < 30000 && first.next[0] + first.next[1] < 2 * kBurst; waited += 5) first.Read(5);
  ASSERT_EQ(first.next[0] + first.next[1], 2 * kBurst);

  std::thread feeder([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int e = kBurst; e < kEventsEach; ++e) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (e - kBurst) / kEventsPerSecondEach));
      for (int c = 0; c < kControllers; ++c) streamsite::AppendEvent(site, c, e);
    }
  });
  std::vector<std::unique_ptr<Subscriber>> late;  // each subscribes with a mark 500 events back
  Subscriber again(site);                          // subscribes anew every 100 ms with its last number
  again.Open();
  const uint32_t finalNumber = first.lastNumber + 2 * (kEventsEach - kBurst);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  for (int round = 0; first.lastNumber < finalNumber && std::chrono::steady_clock::now() < end; ++round) {
    first.Read(5);
    again.Read(0);
    for (auto& s : late) s->Read(0);
    if (round % 20 == 0) {
      Json::Value subscription = site.subscription;
      subscription["LastEventMessageId"] = std::to_string(again.lastNumber);
      WriteAll(again.fd, JsonFrame::Frame(subscription));
    }
    if (round % 150 == 0 && late.size() < 4) {
      late.push_back(std::make_unique<Subscriber>(site));
      late.back()->lastNumber = first.lastNumber - 500;
      late.back()->Open();
    }
  }
  feeder.join();
  // Every one reaches the last number; what it could still get after it comes before the
  // answer to its ping.
  std::vector<Subscriber*> others{&again};
  for (auto& s : late) others.push_back(s.get());
  for (Subscriber* s : others) {
    WaitUntil([&] { return !s->Read(1) || s->lastNumber >= finalNumber; }, 5000);
    s->Ping();
    EXPECT_TRUE(s->WaitAnswered());
  }
  EXPECT_EQ(first.lastNumber, finalNumber);
  EXPECT_EQ(first.skips, 0);
  EXPECT_EQ(again.skips, 0) << again.firstSkip.first << " then " << again.firstSkip.second;
  EXPECT_EQ(again.lastNumber, finalNumber);
  ASSERT_EQ(late.size(), 4u);
  for (const auto& s : late) {
    EXPECT_EQ(s->skips, 0) << s->firstSkip.first << " then " << s->firstSkip.second;
    EXPECT_EQ(s->lastNumber, finalNumber);
  }
  for (auto* s : {&first, &again}) ::close(s->fd);
  for (auto& s : late) ::close(s->fd);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}
