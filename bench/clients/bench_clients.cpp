// Round trips of 50 logged-in clients sending ID_PING to the real server, against the same
// driver sending MQTT PINGREQ to a mosquitto broker on loopback; then the resident memory
// that 1000 idle logged-in connections cost each server build.
//
//   bench_clients [--clients 50] [--pings 2000] [--rounds 3] [--server NAME=PATH[,VAR=VALUE...]]...
//
// The clock starts once every client has logged in (its greeting answered). Every reply
// must be the echo of its ping (the ping carries the client and its count) or, for MQTT,
// a PINGRESP; anything else is counted as an error. Each round runs every server build and
// mosquitto once, in alternating order; the closing lines give medians over the rounds.
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <map>
#include <poll.h>
#include <sys/epoll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "benchoptions.h"
#include "broker.h"
#include "frametext.h"
#include "jsonframe.h"
#include "loopback.h"
#include "measures.h"
#include "roundcauses.h"
#include "serverprocess.h"
#include "streambuffer.h"
#include "usersfile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint16_t kMqttPort = 18830;

// A protocol for the driver: the greeting, the n-th ping of a client, how long the first
// whole message of a buffer is, and whether a message is the answer expected.
struct Protocol {
  std::string (*hello)(int client);
  std::string (*ping)(int client, int n);
  size_t (*length)(std::string_view data);
  bool (*greeted)(std::string_view message);
  bool (*echoes)(std::string_view message, int client, int n);
};

std::string Tag(int client, int n) { return std::to_string(client) + "." + std::to_string(n); }

std::string OurLogin(int) {
  Json::Value v(Json::objectValue);
  v["Signature"] = "ID_AUTHORIZATION";
  v["Login"] = "op";
  v["Password"] = "pw";
  return JsonFrame::Frame(v);
}

// The frame of a ping as the client library writes it, made once around a placeholder: a
// driver that built every frame with the JSON writer would measure itself.
std::string OurPing(int client, int n) {
  static const std::string kPlaceholder = "@seq@";
  static const std::string kFrame = [] {
    Json::Value v(Json::objectValue);
    v["Signature"] = "ID_PING";
    v["Seq"] = kPlaceholder;
    return JsonFrame::Frame(v);
  }();
  static const size_t kAt = kFrame.find(kPlaceholder);
  return kFrame.substr(0, kAt) + Tag(client, n) + kFrame.substr(kAt + kPlaceholder.size());
}

bool OurGreeting(std::string_view m) {
  return bench::StringMember(m, "\"Signature\"") == "ID_AUTHORIZATION" && bench::StringMember(m, "\"result\"") == "OK";
}

bool OurEcho(std::string_view m, int client, int n) {
  return bench::StringMember(m, "\"Signature\"") == "ID_PING" && bench::StringMember(m, "\"Seq\"") == Tag(client, n);
}

std::string MqttHello(int i) { return MqttConnect("bench" + std::to_string(i)); }
std::string MqttPing(int, int) { return std::string("\xC0\x00", 2); }
size_t MqttLength(std::string_view data) { return bench::FirstMqttPacket(data).length; }
bool MqttGreeting(std::string_view m) { return m.size() == 4 && static_cast<unsigned char>(m[0]) == 0x20 && m[3] == 0; }
bool MqttEcho(std::string_view m, int, int) { return m == std::string_view("\xD0\x00", 2); }

const Protocol kOurs{&OurLogin, &OurPing, &bench::FrameLength, &OurGreeting, &OurEcho};
const Protocol kMqtt{&MqttHello, &MqttPing, &MqttLength, &MqttGreeting, &MqttEcho};

struct Client {
  int fd = -1;
  bench::StreamBuffer buffer;
  int answered = -1;  // -1: greeting pending; then the pings answered
};

struct Run {
  double rate = 0, cpuSeconds = 0;
  size_t errors = 0;
  bool ok = true;  // false: the peer did not start
  // A round with any wrong or missing answer measured something else: it adds no figures.
  bench::RoundCauses Causes() const {
    bench::RoundCauses c;
    if (!ok) c.Add("did not start");
    c.Count("wrong or missing answers", errors);
    return c;
  }
};

// Takes the whole messages a client has received; sends its next ping after each answer.
void TakeAnswers(Client& c, int index, const Protocol& p, int pings, size_t& errors) {
  const std::string_view all(c.buffer.Data(), c.buffer.Size());
  size_t used = 0;
  for (size_t n; (n = p.length(all.substr(used))) > 0; used += n) {
    const std::string_view m = all.substr(used, n);
    const bool expected = c.answered < 0 ? p.greeted(m) : c.answered < pings && p.echoes(m, index, c.answered);
    if (!expected) {
      ++errors;
      continue;
    }
    if (++c.answered > 0 && c.answered < pings) WriteAll(c.fd, p.ping(index, c.answered));
  }
  c.buffer.Consume(used);
}

// Reads until every client's answers have reached `target` (0: the greeting; `pings`: all
// pings), or nothing arrived for 5 s. epoll hands over the ready connections only, so the
// driver's cost does not grow with the connections waiting.
void ReadUntil(std::vector<Client>& clients, const Protocol& p, int pings, int target, size_t& errors) {
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  size_t waiting = 0;
  for (size_t i = 0; i < clients.size(); ++i) {
    if (clients[i].answered >= target) continue;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = i;
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, clients[i].fd, &e) == 0) ++waiting;
    else ++errors;
  }
  epoll_event ready[64];
  while (waiting > 0) {
    const int n = ::epoll_wait(ep, ready, 64, 5000);
    if (n <= 0) break;
    for (int k = 0; k < n; ++k) {
      const size_t i = ready[k].data.u64;
      Client& c = clients[i];
      if (c.buffer.ReadFrom(c.fd) <= 0) {
        c.answered = target;  // closed: its missing answers are counted
        ++errors;
      } else {
        TakeAnswers(c, static_cast<int>(i), p, pings, errors);
      }
      if (c.answered >= target) {
        ::epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        --waiting;
      }
    }
  }
  errors += waiting;
  ::close(ep);
}

// Every client greets and waits for its answer; then the clock starts and each sends
// `pings` pings one after the other. Round trips per second and the peer's CPU time.
Run RoundTrips(uint16_t port, long peerPid, const Protocol& p, int count, int pings) {
  std::vector<Client> clients(static_cast<size_t>(count));
  Run r;
  for (int i = 0; i < count; ++i) {
    clients[static_cast<size_t>(i)].fd = ConnectLoopback(port);
    WriteAll(clients[static_cast<size_t>(i)].fd, p.hello(i));
  }
  ReadUntil(clients, p, pings, 0, r.errors);
  const double cpu0 = bench::ProcessCpuSeconds(peerPid);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) WriteAll(clients[static_cast<size_t>(i)].fd, p.ping(i, 0));
  ReadUntil(clients, p, pings, pings, r.errors);
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  r.cpuSeconds = bench::ProcessCpuSeconds(peerPid) - cpu0;
  r.rate = count * static_cast<double>(pings) / secs;
  for (const Client& c : clients) ::close(c.fd);
  return r;
}

long RssKb(qint64 pid) {
  QFile f(QString("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// The connections whose login the server answered "OK" within 5 s (each reads its reply).
size_t LoginsAnswered(const std::vector<int>& fds) {
  size_t answered = 0;
  for (int fd : fds) {
    bench::StreamBuffer buffer;
    const auto end = Clock::now() + std::chrono::seconds(5);
    size_t n = 0;
    while ((n = bench::FrameLength(std::string_view(buffer.Data(), buffer.Size()))) == 0 && Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0 && buffer.ReadFrom(fd) <= 0) break;
    }
    if (n > 0 && OurGreeting(std::string_view(buffer.Data(), n))) ++answered;
  }
  return answered;
}

void PrintIdleMemory(const bench::ServerVariant& v) {
  bench::ScopedEnv env(v);
  ServerProcess server(QString(), QString::fromStdString(v.binary));
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  if (!server.Start()) return;
  const long before = RssKb(server.Pid());
  std::vector<int> idle;
  const std::string login = OurLogin(0);
  for (int i = 0; i < 1000; ++i) {
    const int fd = ConnectLoopback(8081);
    if (fd < 0) break;
    WriteAll(fd, login);
    idle.push_back(fd);
  }
  const size_t loggedIn = LoginsAnswered(idle);
  QThread::msleep(500);
  const long after = RssKb(server.Pid());
  // Per connection the server holds as logged in: one it refused or closed costs less.
  std::printf("%-12s resident memory: %ld KB before, %ld KB with %zu idle logged-in connections (%zu opened): %.1f KB "
              "each (target at most 64 KB)%s\n",
              v.name.c_str(), before, after, loggedIn, idle.size(),
              loggedIn ? (after - before) / static_cast<double>(loggedIn) : 0.0,
              loggedIn == idle.size() ? "" : "  FAILED: not every login was answered");
  for (int fd : idle) ::close(fd);
}

Run RunServer(const bench::ServerVariant& v, int clients, int pings) {
  bench::ScopedEnv env(v);
  ServerProcess server(QString(), QString::fromStdString(v.binary));
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op", "pw", 1}}));
  if (!server.Start()) {
    std::fprintf(stderr, "%s did not start\n", v.name.c_str());
    return {0, 0, 1, false};
  }
  return RoundTrips(8081, static_cast<long>(server.Pid()), kOurs, clients, pings);
}

Run RunMosquitto(int clients, int pings) {
  bench::Broker broker(kMqttPort);
  if (!broker.Start()) {
    std::fprintf(stderr, "mosquitto did not start\n");
    return {0, 0, 1, false};
  }
  return RoundTrips(kMqttPort, broker.Pid(), kMqtt, clients, pings);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::RaiseFileLimit();
  const bench::Options options(argc, argv);
  if (!options.Ok()) return 2;
  const int clients = options.Int("clients", 50), pings = options.Int("pings", 2000);
  const int rounds = std::max(options.Int("rounds", 3), 1);
  const std::vector<bench::ServerVariant> servers = bench::ServerVariants(options);
  std::map<std::string, std::vector<double>> rates, cpuPerTrip;
  std::map<std::string, size_t> errors;
  bench::RoundTally tally;
  bench::AlternateRounds(rounds, servers, [&](int round, const bench::ServerVariant* server) {
    const std::string name = server ? server->name : "mosquitto";
    const Run r = server ? RunServer(*server, clients, pings) : RunMosquitto(clients, pings);
    const bench::RoundCauses causes = r.Causes();
    std::printf("  round %d  %-12s %8.0f round trips/s  cpu %6.3f s  errors %zu%s\n", round, name.c_str(), r.rate,
                r.cpuSeconds, r.errors, causes.Verdict().c_str());
    std::fflush(stdout);
    errors[name] += r.errors;
    tally.Take(name, causes);
    if (causes.Failed()) return;
    rates[name].push_back(r.rate);
    cpuPerTrip[name].push_back(r.cpuSeconds / (static_cast<double>(clients) * pings));
  });
  const double mqttRate = bench::Median(rates["mosquitto"]), mqttCpu = bench::Median(cpuPerTrip["mosquitto"]);
  std::printf("round trips, %d clients x %d pings, %d rounds; medians of the rounds that did not fail, with the lowest\n"
              "  and highest of them (each client one ping outstanding; the rate and the peer's CPU, every thread from its\n"
              "  CPU clock, from the first ping to the last answer):\n",
              clients, pings, rounds);
  for (const auto& [name, sideErrors] : errors) {  // every side, also one whose rounds all failed
    const double rate = bench::Median(rates[name]), cpu = bench::Median(cpuPerTrip[name]);
    const bench::Spread rateSpread = bench::SpreadOf(rates[name]), cpus = bench::SpreadOf(cpuPerTrip[name]);
    std::printf("  %-12s %8.0f round trips/s (%.0f-%.0f)  cpu %5.2f us per round trip (%.2f-%.2f)  errors %zu  %s",
                name.c_str(), rate, rateSpread.low, rateSpread.high, cpu * 1e6, cpus.low * 1e6, cpus.high * 1e6,
                sideErrors, tally.Summary(name).c_str());
    if (name != "mosquitto" && mqttRate > 0 && rate > 0)
      std::printf("  vs mosquitto: rate %.2fx (target at least 1.0x), cpu %.2fx", rate / mqttRate,
                  cpu / std::max(mqttCpu, 1e-12));
    std::printf("\n");
  }
  for (const bench::ServerVariant& v : servers) PrintIdleMemory(v);
  return 0;
}
