// Fan-out: 8 simulated controllers (UDP on loopback), each with a backlog of events for
// subscribed objects, and N subscribed clients that must each receive every event exactly
// once and in order. The same driver then lets mosquitto deliver messages of the same size
// from 8 publishers to N subscribers (QoS 0). Every message carries its source and a
// number per source; the driver checks both sides alike. Beside them, the floor: a thread of
// the driver that writes messages of the same size straight to N loopback connections, one
// send per subscriber for each batch, and does nothing else; every side's rate and CPU per
// delivery is also given as a fraction of the floor's (its CPU is the sending thread's).
//
//   bench_fanout [--subscribers 1,20,100] [--events 2000] [--rounds 3] [--sustained 1]
//                [--stall-round R [--stall-ms 1000]]
//                [--server NAME=PATH[,VAR=VALUE...]]...
//
// --stall-round R makes every reader of round R stop for --stall-ms after its first
// delivery, to show such a round told as failed and left out of the medians.
//
// With --sustained 1 it then finds, per number of subscribers, the highest rate of 8
// controllers (publishers) streaming evenly at which every subscriber gets every event
// with a 99th percentile latency under 1 s, counted from each event's hand-over (the
// rate doubled from 125 events/s per controller, or halved where that fails, then the
// last step halved twice).
//
// Each round runs every server build and mosquitto once, in alternating order, for each
// number of subscribers. A round in which a subscriber lost a message, got one twice or out
// of order, could not attribute one, or was closed by the peer, is printed as failed with
// its causes and left out; the closing table gives medians over the other rounds: deliveries per
// second and the time to drain the backlog, both counted from the moment the backlog was
// handed to the controllers or publishers to the last delivery, the time to the first
// delivery, the CPU seconds of the delivering process (see kCpuCounts) and of the driver's
// busiest reading thread, and the ratios against mosquitto. Each run also gives the
// delivering process's CPU seconds per thread name.
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "benchoptions.h"
#include "broker.h"
#include "floor.h"
#include "frametext.h"
#include "ctlsim.h"
#include "jsonframe.h"
#include "loopback.h"
#include "measures.h"
#include "receivers.h"
#include "roundcauses.h"
#include "sustained.h"
#include "serverprocess.h"
#include "streamsite.h"
#include "testclient.h"
#include "usersfile.h"

namespace {

using bench::SequenceCheck;
using Clock = std::chrono::steady_clock;
constexpr int kControllers = 8;
constexpr uint16_t kMqttPort = 18831;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// What the CPU figures hold, printed with them.
constexpr const char* kCpuCounts =
    "cpu: the delivering process's CPU seconds (every thread, from its CPU clock in nanoseconds) from the hand-over\n"
    "  of the backlog until the driver stops reading (0.2 s after the last delivery). The server's holds polling the\n"
    "  8 controllers over UDP and taking their records, numbering, the ring file and the protocol files (written once\n"
    "  per event, whatever the number of subscribers) and the sends; mosquitto's holds reading the 8 publishers' TCP\n"
    "  streams and the sends (QoS 0: nothing stored). The simulated controllers and the publishers run in the driver\n"
    "  and count on neither side. Per delivery: that CPU divided by the deliveries (events x subscribers).\n";

struct Run {
  size_t delivered = 0, expected = 0, lost = 0, duplicates = 0, unattributed = 0, closed = 0;
  double drainSeconds = 0, deliverySeconds = 0, cpuSeconds = 0, driverCpuSeconds = 0;
  bench::ThreadCpu busiest;  // of the delivering process
  std::map<std::string, double> cpuByThread;  // of the delivering process, by thread name
  size_t messageBytes = 0;
  bool ok = false;
  // Deliveries per second from the moment the backlog was handed over (to the controllers
  // or the publishers) to the last delivery: the time the server takes to poll its first
  // event counts, as it does for a site.
  double Rate() const { return drainSeconds > 0 ? delivered / drainSeconds : 0; }
  double FirstSeconds() const { return drainSeconds - deliverySeconds; }  // until the first delivery
  // An extra figure, not the one the goals are judged on: deliveries per second from the
  // first delivery to the last, without the wait for the first (for the server, mostly the
  // controllers' idle pause before their first poll).
  double RateFromFirst() const { return deliverySeconds > 0 ? (delivered - 1) / deliverySeconds : 0; }
  size_t Errors() const { return lost + duplicates + unattributed; }
  // A round that counts delivered every message once to every subscriber.
  bench::RoundCauses Causes() const {
    bench::RoundCauses c;
    if (!ok) c.Add("no run");
    c.Count("lost", lost);
    c.Count("repeated or out of order", duplicates);
    c.Count("unattributed", unattributed);
    c.Count("subscribers closed by the peer", closed);
    return c;
  }
};

void TakeReceived(const bench::ReceiveResult& got, Clock::time_point t0, Run& r) {
  r.delivered = got.delivered;
  r.lost = got.lost;
  r.duplicates = got.duplicates;
  r.unattributed = got.unattributed;
  r.closed = got.closed;
  r.drainSeconds = Seconds(t0, got.lastDelivery);
  r.deliverySeconds = Seconds(got.firstDelivery, got.lastDelivery);
  r.driverCpuSeconds = got.busiestThreadCpu;
  r.ok = true;
}

// ---- the server ----

// One frame of the server: an ID_RTO_EVENT, attributed to its controller by its object and
// numbered by the number at the end of its parameter text.
void TakeServerFrame(std::string_view frame, const std::unordered_map<long, int>& controllerOf, SequenceCheck& check) {
  using bench::StringMember;
  if (StringMember(frame, "\"Signature\"") != "ID_RTO_EVENT") return check.Unattributed();
  const auto controller = controllerOf.find(bench::LeadingNumber(StringMember(frame, "\"ID\"", frame.find("\"RTO\""))));
  const std::string_view parameter = StringMember(frame, "\"EventParametrs\"");
  const size_t mark = parameter.rfind('N');
  if (controller == controllerOf.end() || mark == std::string_view::npos) return check.Unattributed();
  const long low16 = bench::LeadingNumber(parameter.substr(mark + 1));
  check.Take(controller->second, bench::Unwrap16(low16, check.Next(controller->second)));
}

size_t ParseServerFrames(const char* data, size_t size, const std::unordered_map<long, int>& controllerOf,
                         SequenceCheck& check) {
  const std::string_view all(data, size);
  size_t used = 0;
  for (size_t n; (n = bench::FrameLength(all.substr(used))) > 0; used += n)
    TakeServerFrame(all.substr(used, n - 2), controllerOf, check);
  return used;
}

void Discard(const std::vector<int>& fds) {
  char tmp[1 << 16];
  for (int fd : fds)
    while (::recv(fd, tmp, sizeof tmp, MSG_DONTWAIT) > 0) {
    }
}

// The server of a variant with its controllers and `subscribers` subscribed connections.
struct ServerSide {
  explicit ServerSide(const bench::ServerVariant& variant)
      : env(variant), server(QString(), QString::fromStdString(variant.binary)) {}
  ~ServerSide() {
    for (int fd : fds) ::close(fd);
  }
  bool Open(const std::string& name, int subscribers) {
    if (!streamsite::Load(server, kControllers, site)) {
      std::fprintf(stderr, "%s: no run this round\n", name.c_str());
      return false;
    }
    Json::Value opLogin(Json::objectValue);
    opLogin["Signature"] = "ID_AUTHORIZATION";
    opLogin["Login"] = "op";
    opLogin["Password"] = "pw";
    for (int k = 0; k < subscribers; ++k) {
      fds.push_back(ConnectLoopback(8081));
      WriteAll(fds.back(), JsonFrame::Frame(opLogin) + JsonFrame::Frame(site.subscription));
    }
    QThread::msleep(1500);  // logins answered, link events of the controllers passed
    Discard(fds);
    return true;
  }
  bench::ScopedEnv env;
  ServerProcess server;
  streamsite::Site site;
  std::vector<int> fds;
};

Run RunServer(const bench::ServerVariant& variant, int subscribers, int events, int stallMs) {
  Run r;
  ServerSide side(variant);
  if (!side.Open(variant.name, subscribers)) return r;
  ServerProcess& server = side.server;
  streamsite::Site& site = side.site;
  const std::vector<int>& fds = side.fds;

  r.expected = static_cast<size_t>(subscribers) * kControllers * static_cast<size_t>(events);
  const double cpu0 = bench::ProcessCpuSeconds(server.Pid());
  const auto threads0 = bench::ThreadCpuSeconds(server.Pid());
  const auto t0 = Clock::now();
  std::atomic<size_t> frameBytes{0};
  const auto parse = [&](const char* d, size_t n, SequenceCheck& c) {
    const size_t used = ParseServerFrames(d, n, site.controllerOf, c);
    if (used) frameBytes = used / std::max<size_t>(1, std::count(d, d + used, '\xF8'));
    return used;
  };
  bench::ReceiveResult got;
  std::thread reader([&] { got = bench::Receive(fds, kControllers, events, parse, t0, stallMs); });
  for (int e = 0; e < events; ++e)
    for (int c = 0; c < kControllers; ++c) streamsite::AppendEvent(site, c, e);
  reader.join();
  r.cpuSeconds = bench::ProcessCpuSeconds(server.Pid()) - cpu0;
  const auto threads1 = bench::ThreadCpuSeconds(server.Pid());
  r.busiest = bench::BusiestThread(threads0, threads1);
  r.cpuByThread = bench::CpuByThreadName(threads0, threads1);
  TakeReceived(got, t0, r);
  r.messageBytes = frameBytes;
  return r;
}

// ---- mosquitto ----

std::string RemainingLength(size_t n) {
  std::string out;
  do {
    unsigned char b = n % 128;
    n /= 128;
    if (n) b |= 0x80;
    out += static_cast<char>(b);
  } while (n);
  return out;
}

std::string Subscribe(const std::string& filter) {
  std::string body("\x00\x01", 2);
  body += static_cast<char>(filter.size() >> 8);
  body += static_cast<char>(filter.size() & 0xFF);
  body += filter;
  body += static_cast<char>(0);  // QoS 0
  return std::string(1, '\x82') + RemainingLength(body.size()) + body;
}

// A QoS 0 PUBLISH of `size` bytes in all whose payload begins with the source and number.
std::string Publish(int source, int number, size_t size) {
  const std::string topic = "ev/" + std::to_string(source);
  std::string body;
  body += static_cast<char>(0);
  body += static_cast<char>(topic.size());
  body += topic;
  std::string payload(size > topic.size() + 16 ? size - topic.size() - 6 : 8, 'x');
  const int32_t head[2] = {source, number};
  std::memcpy(&payload[0], head, sizeof head);
  body += payload;
  return std::string(1, '\x30') + RemainingLength(body.size()) + body;
}

// Whole MQTT packets: a PUBLISH is attributed by its payload, anything else is an error.
size_t ParseMqtt(const char* data, size_t size, SequenceCheck& check) {
  const std::string_view all(data, size);
  size_t used = 0;
  for (bench::MqttPacket p; (p = bench::FirstMqttPacket(all.substr(used))).length > 0; used += p.length) {
    const size_t topic = p.body.size() >= 2 ? (static_cast<unsigned char>(p.body[0]) << 8 | static_cast<unsigned char>(p.body[1])) : 0;
    if ((p.head & 0xF0) != 0x30 || p.body.size() < 2 + topic + 8) {
      check.Unattributed();
      continue;
    }
    int32_t head[2];
    std::memcpy(head, p.body.data() + 2 + topic, sizeof head);
    check.Take(head[0], head[1]);
  }
  return used;
}

// Mosquitto with `subscribers` subscribed connections and a publisher per controller.
struct BrokerSide {
  BrokerSide() : broker(kMqttPort, "max_queued_messages 0\n") {}
  ~BrokerSide() {
    for (int fd : subs) ::close(fd);
    for (int fd : pubs) ::close(fd);
  }
  bool Open(int subscribers) {
    if (!broker.Start()) {
      std::fprintf(stderr, "mosquitto did not start\n");
      return false;
    }
    for (int k = 0; k < subscribers; ++k) {
      subs.push_back(ConnectLoopback(kMqttPort));
      WriteAll(subs.back(), MqttConnect("sub" + std::to_string(k)) + Subscribe("ev/#"));
    }
    for (int c = 0; c < kControllers; ++c) {
      pubs.push_back(ConnectLoopback(kMqttPort));
      WriteAll(pubs.back(), MqttConnect("pub" + std::to_string(c)));
    }
    QThread::msleep(300);  // connections and subscriptions acknowledged
    Discard(subs);
    Discard(pubs);
    return true;
  }
  bench::Broker broker;
  std::vector<int> subs, pubs;
};

Run RunMosquitto(int subscribers, int events, size_t size, int stallMs) {
  Run r;
  BrokerSide side;
  if (!side.Open(subscribers)) return r;
  bench::Broker& broker = side.broker;
  const std::vector<int>& subs = side.subs;
  const std::vector<int>& pubs = side.pubs;
  r.expected = static_cast<size_t>(subscribers) * kControllers * static_cast<size_t>(events);
  const double cpu0 = bench::ProcessCpuSeconds(broker.Pid());
  const auto threads0 = bench::ThreadCpuSeconds(broker.Pid());
  const auto t0 = Clock::now();
  bench::ReceiveResult got;
  std::thread reader([&] { got = bench::Receive(subs, kControllers, events, ParseMqtt, t0, stallMs); });
  // Publishers write from their own threads, as fast as the broker takes them.
  std::vector<std::thread> writers;
  for (int c = 0; c < kControllers; ++c)
    writers.emplace_back([&, c] {
      std::string batch;
      for (int e = 0; e < events; ++e) {
        batch += Publish(c, e, size);
        if (batch.size() >= 16384 || e + 1 == events) {
          WriteAll(pubs[static_cast<size_t>(c)], batch);
          batch.clear();
        }
      }
    });
  for (auto& w : writers) w.join();
  reader.join();
  r.cpuSeconds = bench::ProcessCpuSeconds(broker.Pid()) - cpu0;
  const auto threads1 = bench::ThreadCpuSeconds(broker.Pid());
  r.busiest = bench::BusiestThread(threads0, threads1);
  r.cpuByThread = bench::CpuByThreadName(threads0, threads1);
  TakeReceived(got, t0, r);
  r.messageBytes = size;
  return r;
}

// ---- the floor: our own sender, nothing but the copies ----

constexpr const char* kFloor = "floor";

Run RunFloorSide(int subscribers, int events, size_t size, int stallMs) {
  Run r;
  const bench::FloorResult f = bench::RunFloor(subscribers, kControllers, events, size, stallMs);
  if (!f.ok) return r;
  r.expected = static_cast<size_t>(subscribers) * kControllers * static_cast<size_t>(events);
  TakeReceived(f.received, f.start, r);
  r.cpuSeconds = f.senderCpuSeconds;
  r.busiest = {"sender", f.senderCpuSeconds};
  r.messageBytes = size;
  return r;
}

// ---- sustained streams ----

constexpr int kStreamSeconds = 6;
constexpr double kLatencyBoundMs = 1000;

// Events per source of a stream: kStreamSeconds of them at every rate, so that a fast rate
// is held as long as a slow one (the controllers' 16-bit numbers wrap and are unwrapped).
long StreamEvents(int rate) { return static_cast<long>(rate) * kStreamSeconds; }

// Every controller (or publisher) hands over `rate` events a second, StreamEvents(rate) in
// all, in steps of 5 ms; `put` puts the due events of one source, handing over each.
void Stream(int rate, const std::function<void(int source, long from, long to)>& put) {
  const long perSource = StreamEvents(rate);
  const auto start = Clock::now();
  long done = 0;
  for (auto t = start; done < perSource; t += std::chrono::milliseconds(5)) {
    std::this_thread::sleep_until(t);
    const long due = std::min(perSource, static_cast<long>(Seconds(start, Clock::now()) * rate));
    for (int c = 0; c < kControllers; ++c) put(c, done, due);
    done = std::max(done, due);
  }
}

bench::StreamResult StreamServer(const bench::ServerVariant& variant, int subscribers, int rate) {
  ServerSide side(variant);
  if (!side.Open(variant.name, subscribers)) return {};
  const auto parse = [&](const char* d, size_t n, SequenceCheck& c) { return ParseServerFrames(d, n, side.site.controllerOf, c); };
  return bench::MeasureStream(side.fds, kControllers, StreamEvents(rate), parse, [&](const auto& handOver) {
    Stream(rate, [&](int c, long from, long to) {
      for (long n = from; n < to; ++n) {
        handOver(c, n);
        streamsite::AppendEvent(side.site, c, static_cast<int>(n));
      }
    });
  });
}

bench::StreamResult StreamMosquitto(int subscribers, int rate, size_t size) {
  BrokerSide side;
  if (!side.Open(subscribers)) return {};
  return bench::MeasureStream(side.subs, kControllers, StreamEvents(rate), ParseMqtt, [&](const auto& handOver) {
    Stream(rate, [&](int c, long from, long to) {
      std::string batch;
      for (long n = from; n < to; ++n) batch += Publish(c, static_cast<int>(n), size);
      for (long n = from; n < to; ++n) handOver(c, n);
      if (!batch.empty()) WriteAll(side.pubs[static_cast<size_t>(c)], batch);
    });
  });
}

// The highest rate per controller that every subscriber got whole with a 99th percentile
// latency under the bound: the rate doubled from 125 until a trial fails (halved from 125
// until one holds, when 125 fails), then the step between the last rate sustained and the
// first one not halved twice, so that the figure lies within a quarter of that step of the
// limit (the same search for every side); 0 when not even 1 event/s was sustained.
int HighestSustained(const std::string& name, int subscribers, const std::function<bench::StreamResult(int rate)>& trial) {
  const auto sustained = [&](int rate) {
    const bench::StreamResult r = trial(rate);
    std::printf("    %-12s %3d subscribers, %6d events/s per controller (%7d in all): p99 %8.1f ms, longest %8.1f ms, "
                "incomplete %zu of %zu%s\n",
                name.c_str(), subscribers, rate, rate * kControllers, r.p99Ms, r.longestMs, r.incomplete, r.events,
                r.Sustained(kLatencyBoundMs) ? "" : "  (not sustained)");
    std::fflush(stdout);
    return r.Sustained(kLatencyBoundMs);
  };
  constexpr int kFirst = 125, kHighest = 64000;
  int best = 0, failed = 0;
  for (int rate = kFirst; rate <= kHighest && !failed; rate *= 2) {
    if (sustained(rate)) best = rate;
    else failed = rate;
  }
  for (int rate = kFirst / 2; best == 0 && rate >= 1; rate /= 2) {
    if (sustained(rate)) best = rate;
    else failed = rate;
  }
  if (best == 0 || failed == 0 || failed - best < 2) return best;
  for (int step = 0; step < 2; ++step) {
    const int middle = (best + failed) / 2;
    if (sustained(middle)) best = middle;
    else failed = middle;
  }
  return best;
}

// ---- rounds and report ----

void PrintRun(const std::string& name, int subscribers, int round, const Run& r) {
  std::printf("  round %d  %-12s %3d subscribers: %9.0f deliveries/s  drain %6.3f s (first after %5.3f s)  cpu %6.3f s "
              "(busiest thread %s %.3f s)  driver %5.3f s  delivered %zu of %zu  lost %zu  duplicate %zu  unattributed %zu%s\n",
              round, name.c_str(), subscribers, r.Rate(), r.drainSeconds, r.FirstSeconds(), r.cpuSeconds, r.busiest.name.c_str(),
              r.busiest.seconds, r.driverCpuSeconds, r.delivered, r.expected, r.lost, r.duplicates, r.unattributed,
              r.Causes().Verdict().c_str());
  std::printf("           cpu by thread:");
  for (const auto& [thread, seconds] : r.cpuByThread) std::printf("  %s %.3f s", thread.c_str(), seconds);
  std::printf("\n");
  std::fflush(stdout);
}

struct Series {
  std::vector<double> rate, rateFromFirst, drain, cpu, cpuPerDelivery, driver;
  std::map<std::string, std::vector<double>> cpuByThread;
  size_t errors = 0, rounds = 0, failed = 0;
  // A failed round adds its errors and no figures.
  void Add(const Run& r) {
    errors += r.Errors();
    ++rounds;
    if (r.Causes().Failed()) return void(++failed);
    rate.push_back(r.Rate());
    rateFromFirst.push_back(r.RateFromFirst());
    drain.push_back(r.drainSeconds);
    cpu.push_back(r.cpuSeconds);
    cpuPerDelivery.push_back(r.delivered ? r.cpuSeconds / static_cast<double>(r.delivered) : 0);
    driver.push_back(r.driverCpuSeconds);
    for (const auto& [thread, seconds] : r.cpuByThread) cpuByThread[thread].push_back(seconds);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::RaiseFileLimit();
  const bench::Options options(argc, argv);
  if (!options.Ok()) return 2;
  const std::vector<int> counts = options.Ints("subscribers", {1, 20, 100});
  const int events = std::min(options.Int("events", 2000), 0x7FFF);
  const int rounds = std::max(options.Int("rounds", 3), 1);
  const std::vector<bench::ServerVariant> servers = bench::ServerVariants(options);
  // A round whose readers stall on purpose after their first delivery (0: none).
  const int stallRound = options.Int("stall-round", 0), stallMs = options.Int("stall-ms", 1000);
  // Mosquitto's messages take the size of the server's event frames, as the first server
  // run measures it (each round of the first count begins with a server).
  size_t size = 0;
  std::printf("fan-out: %d controllers x %d events, %d rounds\n%s", kControllers, events, rounds, kCpuCounts);

  for (int subscribers : counts) {
    std::map<std::string, Series> series;
    bench::AlternateRounds(rounds, servers, [&](int round, const bench::ServerVariant* server) {
      const std::string name = server ? server->name : "mosquitto";
      const int stall = round == stallRound ? stallMs : 0;
      const Run r = server ? RunServer(*server, subscribers, events, stall)
                           : RunMosquitto(subscribers, events, size ? size : 400, stall);
      if (server && !size) size = r.messageBytes;
      PrintRun(name, subscribers, round, r);
      series[name].Add(r);
      if (server) return;
      const Run floor = RunFloorSide(subscribers, events, size ? size : 400, stall);
      PrintRun(kFloor, subscribers, round, floor);
      series[kFloor].Add(floor);
    });
    const Series& mq = series["mosquitto"];
    const Series& floor = series[kFloor];
    std::printf("%d subscribers, medians of the rounds that did not fail, with the lowest and highest of them (message "
                "size %zu bytes):\n",
                subscribers, size);
    for (const auto& [name, s] : series) {
      const double rate = bench::Median(s.rate), cpuPer = bench::Median(s.cpuPerDelivery);
      const bench::Spread rates = bench::SpreadOf(s.rate), cpus = bench::SpreadOf(s.cpuPerDelivery);
      std::printf("  %-12s %9.0f deliveries/s (%.0f-%.0f)  drain %6.3f s  cpu %6.3f s (%5.2f us per delivery, %.2f-%.2f)"
                  "  driver %5.3f s  errors %zu  failed rounds %zu of %zu",
                  name.c_str(), rate, rates.low, rates.high, bench::Median(s.drain), bench::Median(s.cpu), cpuPer * 1e6,
                  cpus.low * 1e6, cpus.high * 1e6, bench::Median(s.driver), s.errors, s.failed, s.rounds);
      if (name != "mosquitto" && !mq.rate.empty() && !s.rate.empty())
        std::printf("  vs mosquitto: rate %.2fx, cpu per delivery %.2fx", rate / std::max(bench::Median(mq.rate), 1e-9),
                    cpuPer / std::max(bench::Median(mq.cpuPerDelivery), 1e-12));
      if (name != kFloor && !floor.rate.empty() && !s.rate.empty())
        std::printf("  of the floor: rate %.2f, cpu per delivery %.2fx", rate / bench::Median(floor.rate),
                    cpuPer / std::max(bench::Median(floor.cpuPerDelivery), 1e-12));
      const double fromFirst = bench::Median(s.rateFromFirst);
      std::printf("\n               extra, from the first delivery to the last: %.0f deliveries/s", fromFirst);
      if (name != kFloor && !floor.rateFromFirst.empty() && !s.rate.empty())
        std::printf(" (of the floor's: %.2f)", fromFirst / std::max(bench::Median(floor.rateFromFirst), 1e-9));
      std::printf("\n               cpu by thread (medians):");
      for (const auto& [thread, seconds] : s.cpuByThread) std::printf("  %s %.3f s", thread.c_str(), bench::Median(seconds));
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  if (options.Int("sustained", 0) == 0) return 0;
  // The highest sustained rate of 8 controllers streaming evenly, p99 under 1 s.
  std::printf("sustained streams, %d s each, the rate doubled until a side no "
              "longer keeps up, then the last step halved twice; latency from each event's hand-over (appended to its\n"
              "controller's log, or written by its publisher) to its arrival at the last subscriber:\n", kStreamSeconds);
  for (int subscribers : counts) {
    std::map<std::string, int> best;
    for (const bench::ServerVariant& server : servers)
      best[server.name] = HighestSustained(server.name, subscribers, [&](int rate) { return StreamServer(server, subscribers, rate); });
    best["mosquitto"] = HighestSustained("mosquitto", subscribers, [&](int rate) { return StreamMosquitto(subscribers, rate, size ? size : 400); });
    std::printf("  %3d subscribers, highest sustained events/s in all (p99 under 1 s):", subscribers);
    const int mosquitto = best["mosquitto"];
    for (const auto& [name, rate] : best) {
      std::printf("  %s %d", name.c_str(), rate * kControllers);
      if (mosquitto) std::printf(" (%.2fx mosquitto)", static_cast<double>(rate) / mosquitto);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
