// Exchanges per second of the controller link against the simulator, over UDP, TCP and a
// pseudo-terminal, next to a bare echo of the same byte counts measured in the same run.
// Prints each link figure as a ratio of its echo.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "cbcp.h"
#include "commands.h"
#include "ctlsim.h"
#include "serialport.h"

namespace {

enum Kind { kUdp = 0, kTcp = 1, kPty = 2 };
const char* kKindName[] = {"udp", "tcp", "pty"};
// Work sizes: the state word (15-byte reply) and a reply with five event records (95 bytes).
enum Work { kStateWord = 0, kEvents = 1 };
const char* kWorkName[] = {"stateword", "events"};

class BenchBcp : public CBcp {
 public:
  BenchBcp(uint16_t serial, const char* ip, int port, connection_type type)
      : CBcp(serial, ip, "255.255.255.0", "0.0.0.0", port, type, 2000, nullptr, nullptr) {
    bRun = true;
  }
};

Json::Value Scenario() {
  Json::Value s;
  std::string err;
  if (!ctlsim::Simulator::LoadScenarioFile(V46_CTLSIM_SCENARIO, s, &err)) std::fprintf(stderr, "scenario: %s\n", err.c_str());
  return s;
}

struct Request {
  std::vector<uint8_t> data;
};
Request MakeRequest(Work w) {
  if (w == kStateWord) {
    CMD_GetStateWord c;
    return {{c.Cmd}};
  }
  CMD_GetProtocol c(-1);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
  return {{p, p + sizeof(c)}};
}

// Byte counts of one exchange on the wire, measured once through the link.
struct Sizes {
  int request = 0;
  int reply = 0;
  std::vector<uint8_t> wireReply;  // the simulator's reply as it travels (stuffed on the pty)
};
std::map<std::pair<int, int>, Sizes> gSizes;

void BM_Link(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Work work = static_cast<Work>(state.range(1));
  ctlsim::Simulator sim(Scenario());
  std::unique_ptr<BenchBcp> bcp;
  if (kind == kUdp) {
    sim.StartUdp();
    bcp = std::make_unique<BenchBcp>(sim.Serial(), "127.0.0.1", sim.UdpPort(), udp);
    bcp->InitBcp("LAN", false);
  } else if (kind == kTcp) {
    sim.StartTcp();
    bcp = std::make_unique<BenchBcp>(sim.Serial(), "127.0.0.1", sim.TcpPort(), tcp);
    bcp->InitBcp("LAN", false);
  } else {
    sim.StartPty();
    bcp = std::make_unique<BenchBcp>(sim.Serial(), "", 0, udp);
    bcp->SetSerialPortConfiguration(QString::fromStdString(sim.PtyPath()), 28800);
    bcp->InitBcp("COM", false);
  }
  const Request req = MakeRequest(work);
  PACKET out;
  int len = 0;
  if (bcp->SendCmdToBcp(req.data.data(), static_cast<int>(req.data.size()), out, &len) != 0) {
    state.SkipWithError("no reply from the simulator");
    return;
  }
  std::vector<uint8_t> wire(out, out + len);
  if (kind == kPty) {  // the controller stuffs 0xB6 and 0xB9 after the start sequence
    wire.assign(out, out + 2);
    for (int i = 2; i < len; ++i) {
      wire.push_back(out[i]);
      if (out[i] == 0xB6 || out[i] == 0xB9) wire.push_back(0x00);
    }
  }
  gSizes[{kind, work}] = {static_cast<int>(req.data.size()) + 8, static_cast<int>(wire.size()), wire};
  for (auto _ : state) {
    if (bcp->SendCmdToBcp(req.data.data(), static_cast<int>(req.data.size()), out, &len) != 0) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- the bare echo: a peer thread that answers each request with `reply` bytes ----

bool ReadExactly(int fd, uint8_t* buf, int n) {
  for (int got = 0; got < n;) {
    const ssize_t r = ::read(fd, buf + got, static_cast<size_t>(n - got));
    if (r <= 0) return false;
    got += static_cast<int>(r);
  }
  return true;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

struct EchoPeer {
  std::atomic<bool> stop{false};
  std::thread thread;
  int clientFd = -1;
  int serverFd = -1;
  int listenFd = -1;
  ~EchoPeer() {
    stop = true;
    if (clientFd >= 0) ::shutdown(clientFd, SHUT_RDWR);
    if (thread.joinable()) thread.join();
    for (int fd : {clientFd, serverFd, listenFd})
      if (fd >= 0) ::close(fd);
  }
};

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

void StartEcho(EchoPeer& e, Kind kind, const Sizes& s) {
  if (kind == kUdp) {
    e.serverFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(e.serverFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t l = sizeof(a);
    getsockname(e.serverFd, reinterpret_cast<sockaddr*>(&a), &l);
    e.clientFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::connect(e.clientFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    e.thread = std::thread([&e, s] {
      const std::vector<uint8_t>& reply = s.wireReply;
      std::vector<uint8_t> buf(2048);
      while (!e.stop) {
        if (!Readable(e.serverFd, 20)) continue;
        sockaddr_in from{};
        socklen_t fl = sizeof(from);
        if (::recvfrom(e.serverFd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl) > 0)
          ::sendto(e.serverFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
      }
    });
  } else if (kind == kTcp) {
    e.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(e.listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(e.listenFd, 1);
    socklen_t l = sizeof(a);
    getsockname(e.listenFd, reinterpret_cast<sockaddr*>(&a), &l);
    e.clientFd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(e.clientFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    e.serverFd = ::accept(e.listenFd, nullptr, nullptr);
    int one = 1;
    setsockopt(e.clientFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(e.serverFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  } else {
    e.serverFd = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(e.serverFd);
    unlockpt(e.serverFd);
    e.clientFd = ::open(ptsname(e.serverFd), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(e.clientFd, &t);
    cfmakeraw(&t);
    tcsetattr(e.clientFd, TCSANOW, &t);
  }
  if (kind != kUdp) {
    e.thread = std::thread([&e, s] {
      const std::vector<uint8_t>& reply = s.wireReply;
      std::vector<uint8_t> buf(2048);
      while (!e.stop) {  // requests come whole in one write; one read takes one
        if (!Readable(e.serverFd, 20)) continue;
        if (::read(e.serverFd, buf.data(), buf.size()) <= 0) break;
        if (::write(e.serverFd, reply.data(), reply.size()) < 0) break;
      }
    });
  }
}

void BM_Echo(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Work work = static_cast<Work>(state.range(1));
  const auto it = gSizes.find({kind, work});
  if (it == gSizes.end()) {
    state.SkipWithError("link benchmark did not run first");
    return;
  }
  const Sizes s = it->second;
  EchoPeer e;
  StartEcho(e, kind, s);
  std::vector<uint8_t> request(static_cast<size_t>(s.request), 0xA5), reply(2048);
  for (auto _ : state) {
    if (::write(e.clientFd, request.data(), request.size()) < 0) {
      state.SkipWithError("write");
      break;
    }
    bool ok = kind == kUdp ? ::recv(e.clientFd, reply.data(), reply.size(), 0) == s.reply : ReadExactly(e.clientFd, reply.data(), s.reply);
    if (!ok) {
      state.SkipWithError("read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The link against the bare echo peer: what the link itself adds to the same exchange.
void BM_LinkBare(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Work work = static_cast<Work>(state.range(1));
  const auto it = gSizes.find({kind, work});
  if (it == gSizes.end()) {
    state.SkipWithError("link benchmark did not run first");
    return;
  }
  EchoPeer e;
  StartEcho(e, kind, it->second);
  std::unique_ptr<BenchBcp> bcp;
  if (kind == kUdp) {
    sockaddr_in a{};
    socklen_t l = sizeof(a);
    getsockname(e.serverFd, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(e.clientFd);
    e.clientFd = -1;
    bcp = std::make_unique<BenchBcp>(0x1234, "127.0.0.1", ntohs(a.sin_port), udp);
    bcp->InitBcp("LAN", false);
  } else if (kind == kTcp) {
    // The echo peer serves the connection it accepted; let the link take that one.
    sockaddr_in a{};
    socklen_t l = sizeof(a);
    getsockname(e.listenFd, reinterpret_cast<sockaddr*>(&a), &l);
    e.stop = true;
    ::shutdown(e.clientFd, SHUT_RDWR);
    e.thread.join();
    ::close(e.clientFd);
    ::close(e.serverFd);
    e.clientFd = e.serverFd = -1;
    e.stop = false;
    bcp = std::make_unique<BenchBcp>(0x1234, "127.0.0.1", ntohs(a.sin_port), tcp);
    std::thread acceptor([&] { e.serverFd = ::accept(e.listenFd, nullptr, nullptr); });
    bcp->InitBcp("LAN", false);
    acceptor.join();
    int one = 1;
    setsockopt(e.serverFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    const Sizes s = it->second;
    e.thread = std::thread([&e, s] {
      std::vector<uint8_t> buf(2048);
      while (!e.stop) {
        if (!Readable(e.serverFd, 20)) continue;
        if (::read(e.serverFd, buf.data(), buf.size()) <= 0) break;
        if (::write(e.serverFd, s.wireReply.data(), s.wireReply.size()) < 0) break;
      }
    });
  } else {
    bcp = std::make_unique<BenchBcp>(0x1234, "", 0, udp);
    bcp->SetSerialPortConfiguration(QString::fromLatin1(ptsname(e.serverFd)), 28800);
    bcp->InitBcp("COM", false);
  }
  const Request req = MakeRequest(work);
  PACKET out;
  int len = 0;
  for (auto _ : state) {
    if (bcp->SendCmdToBcp(req.data.data(), static_cast<int>(req.data.size()), out, &len) != 0) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (kind == kTcp) {
    e.stop = true;
    bcp.reset();
  }
}

// Collects items per second by benchmark name, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The median of the repetitions: other work on the machine spoils single runs.
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const auto c = r.counters.find("items_per_second");
      if (c != r.counters.end()) rates[r.run_name.function_name] = c->second.value;
    }
  }
  std::map<std::string, double> rates;
};

void Register() {
  for (int k = kUdp; k <= kPty; ++k) {
    for (int w = kStateWord; w <= kEvents; ++w) {
      const std::string suffix = std::string("/") + kKindName[k] + "/" + kWorkName[w];
      benchmark::RegisterBenchmark(("link" + suffix).c_str(), BM_Link)->Args({k, w})->UseRealTime()->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
      benchmark::RegisterBenchmark(("bare" + suffix).c_str(), BM_LinkBare)->Args({k, w})->UseRealTime()->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
      benchmark::RegisterBenchmark(("echo" + suffix).c_str(), BM_Echo)->Args({k, w})->UseRealTime()->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the link's sockets and serial port expect one
  Register();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nexchanges per second: the link against the simulator (sim) and against the echo peer (bare),\n"
              "each as a ratio of the bare echo of the same bytes:\n");
  for (int k = kUdp; k <= kPty; ++k) {
    for (int w = kStateWord; w <= kEvents; ++w) {
      const std::string suffix = std::string("/") + kKindName[k] + "/" + kWorkName[w];
      const auto l = reporter.rates.find("link" + suffix), b = reporter.rates.find("bare" + suffix),
                 e = reporter.rates.find("echo" + suffix);
      if (l == reporter.rates.end() || b == reporter.rates.end() || e == reporter.rates.end()) continue;
      const Sizes& s = gSizes[{k, w}];
      std::printf("  %-16s request %3d B, reply %3d B: echo %7.0f/s  sim %7.0f/s ratio %.2f  bare %7.0f/s ratio %.2f\n",
                  suffix.c_str() + 1, s.request, s.reply, e->second, l->second, l->second / e->second, b->second, b->second / e->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
