// Alarm latency and memory under load. 8 simulated controllers (UDP on loopback): 7 stream
// events evenly at --rate events per second each, the 8th gets one event, an alarm, at a
// random moment every 0.3 to 1.3 s. An alarm's latency runs from the moment it is put into
// its controller to the moment the last subscriber has its frame (the controller's poll
// period included, as for a site). Prints per number of subscribers the alarms' p50, p99
// and longest latency, the streamed deliveries against those expected, the events each
// subscriber skipped (a gap in a controller's numbers) beside those the simulated
// controllers dropped themselves (their log full: the server's push-back), those repeated
// or out of order, and the server's resident memory: its peak, and its change over the
// second half of the run.
//
//   bench_overload [--subscribers 1,20,100] [--rate 40000] [--seconds 20]
//                  [--server NAME=PATH[,VAR=VALUE...]]...
//
// A rate above what the server delivers shows the overload: the controllers keep the
// events it cannot take yet, the memory stays bounded and the alarms still come through.
// The default, 40,000 events/s per controller (280,000 in all), lies above the most the
// fan-out benchmark saw the server sustain (about 256,000 in all at 1 subscriber, 8,000 at
// 100). Each run prints the rate offered and the rate delivered, and says "not overloaded"
// where the server kept up, since such a run shows nothing of the overload.
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <poll.h>
#include <random>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchoptions.h"
#include "frametext.h"
#include "hostileflood.h"
#include "jsonframe.h"
#include "loopback.h"
#include "measures.h"
#include "sequencecheck.h"
#include "serverprocess.h"
#include "streambuffer.h"
#include "streamsite.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kControllers = 8, kAlarmController = 7;
constexpr size_t kReaderThreads = 4;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Subscriber {
  int fd = -1;
  bench::StreamBuffer buffer;
  bench::SequenceCheck check{kControllers, std::numeric_limits<long>::max()};  // a stream without an end
};

struct Shared {
  const streamsite::Site* site = nullptr;
  std::mutex mutex;
  std::vector<Clock::time_point> alarmPut;   // by alarm number
  std::vector<Clock::time_point> alarmLast;  // the latest arrival at a subscriber
  std::vector<int> alarmArrivals;
  std::atomic<size_t> streamed{0};
  std::atomic<Clock::rep> lastStreamed{0};  // the latest arrival of a streamed event
};

void TakeFrame(std::string_view frame, Subscriber& s, Shared& shared, Clock::time_point now) {
  if (bench::StringMember(frame, "\"Signature\"") != "ID_RTO_EVENT") return;
  const auto c = shared.site->controllerOf.find(bench::LeadingNumber(bench::StringMember(frame, "\"ID\"", frame.find("\"RTO\""))));
  const std::string_view parameter = bench::StringMember(frame, "\"EventParametrs\"");
  const size_t mark = parameter.rfind('N');
  if (c == shared.site->controllerOf.end() || mark == std::string_view::npos) return s.check.Unattributed();
  const long n = bench::LeadingNumber(parameter.substr(mark + 1));
  s.check.Take(c->second, bench::Unwrap16(n, s.check.Next(c->second)));
  if (c->second != kAlarmController) {
    ++shared.streamed;
    shared.lastStreamed = now.time_since_epoch().count();
    return;
  }
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (n < 0 || static_cast<size_t>(n) >= shared.alarmLast.size()) return;
  shared.alarmLast[static_cast<size_t>(n)] = std::max(shared.alarmLast[static_cast<size_t>(n)], now);
  ++shared.alarmArrivals[static_cast<size_t>(n)];
}

void ReadShare(std::vector<Subscriber*> share, Shared& shared, const std::atomic<bool>& run) {
  std::vector<pollfd> pfds;
  while (run) {
    pfds.clear();
    for (Subscriber* s : share) pfds.push_back({s->fd, POLLIN, 0});
    if (::poll(pfds.data(), pfds.size(), 20) <= 0) continue;
    const auto now = Clock::now();
    for (size_t i = 0; i < share.size(); ++i) {
      if (!pfds[i].revents) continue;
      Subscriber& s = *share[i];
      if (s.buffer.ReadFrom(s.fd) <= 0) continue;
      const std::string_view all(s.buffer.Data(), s.buffer.Size());
      size_t used = 0;
      for (size_t n; (n = bench::FrameLength(all.substr(used))) > 0; used += n) TakeFrame(all.substr(used, n - 2), s, shared, now);
      s.buffer.Consume(used);
    }
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Events per second in all: put into the 7 streaming controllers, and delivered (per
// subscriber, from the start to the last arrival).
void PrintRates(long put, double feedSeconds, const Shared& shared, int subscribers, Clock::time_point start,
                size_t dropped) {
  const double offered = static_cast<double>(put) * (kControllers - 1) / feedSeconds;
  const Clock::time_point last{Clock::duration(shared.lastStreamed.load())};
  const double span = std::chrono::duration<double>(last - start).count();
  const double delivered = span > 0 ? static_cast<double>(shared.streamed) / subscribers / span : 0;
  std::printf("  offered %.0f events/s, delivered %.0f events/s to each subscriber%s\n", offered, delivered,
              dropped == 0 && delivered >= 0.95 * offered ? "  (not overloaded: the server kept up)" : "");
}

void Run(const bench::ServerVariant& variant, int subscribers, int rate, int seconds) {
  bench::ScopedEnv env(variant);
  ServerProcess server(QString(), QString::fromStdString(variant.binary));
  streamsite::Site site;
  if (!streamsite::Load(server, kControllers, site)) return;
  Shared shared;
  shared.site = &site;
  const size_t mostAlarms = static_cast<size_t>(seconds) * 4 + 8;
  shared.alarmPut.resize(mostAlarms);
  shared.alarmLast.resize(mostAlarms);
  shared.alarmArrivals.resize(mostAlarms);
  Json::Value login(Json::objectValue);
  login["Signature"] = "ID_AUTHORIZATION";
  login["Login"] = "op";
  login["Password"] = "pw";
  std::vector<Subscriber> subs(static_cast<size_t>(subscribers));
  for (Subscriber& s : subs) {
    s.fd = ConnectLoopback(8081);
    WriteAll(s.fd, JsonFrame::Frame(login) + JsonFrame::Frame(site.subscription));
  }
  QThread::msleep(1500);
  std::atomic<bool> run{true};
  std::vector<std::thread> readers;
  std::vector<std::vector<Subscriber*>> shares(std::min(kReaderThreads, subs.size()));
  for (size_t i = 0; i < subs.size(); ++i) shares[i % shares.size()].push_back(&subs[i]);
  for (auto& share : shares) readers.emplace_back(ReadShare, share, std::ref(shared), std::cref(run));

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::pair<double, long>> memory;  // seconds into the run, resident KB
  long put = 0;  // events put into each streaming controller
  std::thread feeder([&] {
    for (auto t = start; t < end; t += std::chrono::milliseconds(5)) {
      std::this_thread::sleep_until(t);
      const long due = static_cast<long>(std::chrono::duration<double>(t - start).count() * rate);
      for (; put < due; ++put)
        for (int c = 0; c < kControllers; ++c)
          if (c != kAlarmController) streamsite::AppendEvent(site, c, static_cast<int>(put));
    }
  });
  size_t alarms = 0;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pauseMs(300, 1300);
  for (auto next = start + std::chrono::milliseconds(pauseMs(random)); next < end && alarms < mostAlarms;
       next += std::chrono::milliseconds(pauseMs(random))) {
    while (Clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(100, std::max<long>(1, static_cast<long>(Ms(next - Clock::now()))))));
      if (static_cast<long>(memory.size()) < static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count()))
        memory.push_back({std::chrono::duration<double>(Clock::now() - start).count(), ProcStatusKb(server.Pid(), "VmRSS")});
    }
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.alarmPut[alarms] = Clock::now();
    }
    streamsite::AppendEvent(site, kAlarmController, static_cast<int>(alarms++));
  }
  feeder.join();
  // A driver slower than the rate asked for offers less: the rate it offered counts.
  const double feedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t expected = static_cast<size_t>(subscribers) * (kControllers - 1) * static_cast<size_t>(put);
  // The backlog drains: every event at every subscriber, or 30 s.
  for (auto wait = Clock::now() + std::chrono::seconds(30); Clock::now() < wait;) {
    bool all = shared.streamed >= expected;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      for (size_t a = 0; a < alarms; ++a) all = all && shared.alarmArrivals[a] == subscribers;
    }
    if (all) break;
    QThread::msleep(50);
  }
  const long peakKb = ProcStatusKb(server.Pid(), "VmHWM");
  run = false;
  for (auto& r : readers) r.join();
  std::vector<double> latencies;
  size_t missing = 0;
  for (size_t a = 0; a < alarms; ++a) {
    if (shared.alarmArrivals[a] != subscribers) ++missing;
    else latencies.push_back(Ms(shared.alarmLast[a] - shared.alarmPut[a]));
  }
  long halfKb = 0, lastKb = 0;
  for (const auto& [at, kb] : memory) {
    if (at <= seconds / 2.0) halfKb = kb;
    lastKb = kb;
  }
  size_t skipped = 0, backwards = 0, unattributed = 0;
  for (const Subscriber& s : subs) {
    skipped += s.check.Gaps();
    backwards += s.check.Duplicates();
    unattributed += s.check.UnattributedCount();
  }
  size_t dropped = 0;  // by the simulated controllers, whose logs were full
  for (int c = 0; c < kControllers; ++c) dropped += site.sims[static_cast<size_t>(c)]->DroppedEvents();
  std::printf("%-10s %3d subscribers, %d events/s x 7 controllers, %d s: alarms %zu  p50 %7.1f ms  p99 %7.1f ms  longest %7.1f ms"
              "  missing %zu | streamed %zu of %zu delivered, skipped %zu (dropped by the controllers %zu x %d subscribers = %zu),"
              " repeated or out of order %zu, unattributed %zu | resident peak %ld KB, at half %ld KB, at the end %ld KB\n",
              variant.name.c_str(), subscribers, rate, seconds, alarms, Percentile(latencies, 0.5), Percentile(latencies, 0.99),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()), missing,
              shared.streamed.load(), expected, skipped, dropped, subscribers,
              dropped * static_cast<size_t>(subscribers), backwards, unattributed, peakKb, halfKb,
              lastKb);
  PrintRates(put, feedSeconds, shared, subscribers, start, dropped);
  std::fflush(stdout);
  for (Subscriber& s : subs) ::close(s.fd);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::RaiseFileLimit();
  const bench::Options options(argc, argv);
  if (!options.Ok()) return 2;
  const std::vector<bench::ServerVariant> servers = bench::ServerVariants(options);
  for (int subscribers : options.Ints("subscribers", {1, 20, 100}))
    for (const bench::ServerVariant& server : servers)
      Run(server, subscribers, options.Int("rate", 40000), options.Int("seconds", 20));
  return 0;
}
