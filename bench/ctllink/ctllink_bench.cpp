// Exchanges per second of the controller link over UDP, TCP and a pseudo-terminal, each
// next to a bare echo of the same byte counts. The three contenders (the link against the
// simulator, the link against an echo peer, the bare echo) take turns in short rounds, so
// the machine's drift touches all of them alike; each figure is the median of the
// per-round ratios.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// A peer that answers each request with the reply bytes of the link's exchange. Over TCP
// it accepts one connection (its own client's or the link's); with `ownClient` it opens the
// client end the bare echo writes to.
struct EchoPeer {
  std::atomic<bool> stop{false};
  std::thread thread;
  int clientFd = -1;
  int serverFd = -1;
  int listenFd = -1;
  uint16_t port = 0;
  std::string ptyPath;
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

uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t l = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  return ntohs(a.sin_port);
}

void ServeUdp(EchoPeer& e, const std::vector<uint8_t>& reply) {
  std::vector<uint8_t> buf(2048);
  while (!e.stop) {
    if (!Readable(e.serverFd, 20)) continue;
    sockaddr_in from{};
    socklen_t fl = sizeof(from);
    if (::recvfrom(e.serverFd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl) > 0)
      ::sendto(e.serverFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
  }
}

// Requests come whole in one write; one read takes one.
void ServeStream(EchoPeer& e, const std::vector<uint8_t>& reply) {
  if (e.listenFd >= 0) {
    while (!e.stop && !Readable(e.listenFd, 20)) {
    }
    if (e.stop) return;
    e.serverFd = ::accept(e.listenFd, nullptr, nullptr);
    int one = 1;
    setsockopt(e.serverFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  std::vector<uint8_t> buf(2048);
  while (!e.stop) {
    if (!Readable(e.serverFd, 20)) continue;
    if (::read(e.serverFd, buf.data(), buf.size()) <= 0) break;
    if (::write(e.serverFd, reply.data(), reply.size()) < 0) break;
  }
}

void StartEcho(EchoPeer& e, Kind kind, const std::vector<uint8_t>& reply, bool ownClient) {
  if (kind == kUdp) {
    e.serverFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(e.serverFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    e.port = BoundPort(e.serverFd);
    if (ownClient) {
      e.clientFd = ::socket(AF_INET, SOCK_DGRAM, 0);
      a = Loopback(e.port);
      ::connect(e.clientFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    e.thread = std::thread([&e, reply] { ServeUdp(e, reply); });
    return;
  }
  if (kind == kTcp) {
    e.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(e.listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(e.listenFd, 1);
    e.port = BoundPort(e.listenFd);
    if (ownClient) {
      e.clientFd = ::socket(AF_INET, SOCK_STREAM, 0);
      a = Loopback(e.port);
      ::connect(e.clientFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));  // the backlog takes it
      int one = 1;
      setsockopt(e.clientFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
  } else {
    e.serverFd = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(e.serverFd);
    unlockpt(e.serverFd);
    e.ptyPath = ptsname(e.serverFd);
    if (ownClient) {
      e.clientFd = ::open(e.ptyPath.c_str(), O_RDWR | O_NOCTTY);
      termios t{};
      tcgetattr(e.clientFd, &t);
      cfmakeraw(&t);
      tcsetattr(e.clientFd, TCSANOW, &t);
    }
  }
  e.thread = std::thread([&e, reply] { ServeStream(e, reply); });
}

// ---- the three contenders ----

std::unique_ptr<BenchBcp> OpenLink(Kind kind, uint16_t serial, int port, const std::string& ptyPath) {
  std::unique_ptr<BenchBcp> bcp;
  if (kind == kPty) {
    bcp = std::make_unique<BenchBcp>(serial, "", 0, udp);
    bcp->SetSerialPortConfiguration(QString::fromStdString(ptyPath), 28800);
    bcp->InitBcp("COM", false);
  } else {
    bcp = std::make_unique<BenchBcp>(serial, "127.0.0.1", port, kind == kUdp ? udp : tcp);
    bcp->InitBcp("LAN", false);
  }
  return bcp;
}

bool LinkExchange(BenchBcp& bcp, const Request& req) {
  PACKET out;
  int len = 0;
  return bcp.SendCmdToBcp(req.data.data(), static_cast<int>(req.data.size()), out, &len) == 0;
}

// The reply as it travels: the controller stuffs 0xB6 and 0xB9 after the start sequence
// on a serial line.
std::vector<uint8_t> WireReply(Kind kind, const uint8_t* frame, int len) {
  std::vector<uint8_t> wire(frame, frame + len);
  if (kind == kPty) {
    wire.assign(frame, frame + 2);
    for (int i = 2; i < len; ++i) {
      wire.push_back(frame[i]);
      if (frame[i] == 0xB6 || frame[i] == 0xB9) wire.push_back(0x00);
    }
  }
  return wire;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct CaseResult {
  int request = 0, reply = 0;
  double echoRate = 0, simRate = 0, bareRate = 0, simRatio = 0, bareRatio = 0;
};

constexpr int kRounds = 41;
constexpr int kExchangesPerRound = 300;

bool RunCase(Kind kind, Work work, CaseResult* r) {
  const Request req = MakeRequest(work);
  ctlsim::Simulator sim(Scenario());
  if (kind == kUdp) sim.StartUdp();
  if (kind == kTcp) sim.StartTcp();
  if (kind == kPty) sim.StartPty();
  std::unique_ptr<BenchBcp> simLink =
      OpenLink(kind, sim.Serial(), kind == kUdp ? sim.UdpPort() : sim.TcpPort(), kind == kPty ? sim.PtyPath() : "");
  PACKET out;
  int len = 0;
  if (simLink->SendCmdToBcp(req.data.data(), static_cast<int>(req.data.size()), out, &len) != 0) return false;
  const std::vector<uint8_t> wire = WireReply(kind, out, len);
  r->request = static_cast<int>(req.data.size()) + 8;
  r->reply = static_cast<int>(wire.size());

  EchoPeer echo, bare;
  StartEcho(echo, kind, wire, true);
  StartEcho(bare, kind, wire, false);
  std::unique_ptr<BenchBcp> bareLink = OpenLink(kind, sim.Serial(), bare.port, bare.ptyPath);

  std::vector<uint8_t> request(static_cast<size_t>(r->request), 0xA5), reply(2048);
  const std::function<bool()> contenders[3] = {
      [&] {
        if (::write(echo.clientFd, request.data(), request.size()) < 0) return false;
        return kind == kUdp ? ::recv(echo.clientFd, reply.data(), reply.size(), 0) == r->reply
                            : ReadExactly(echo.clientFd, reply.data(), r->reply);
      },
      [&] { return LinkExchange(*simLink, req); },
      [&] { return LinkExchange(*bareLink, req); },
  };
  std::vector<double> rates[3], simRatios, bareRatios;
  for (int round = 0; round < kRounds; ++round) {
    double rate[3];
    for (int k = 0; k < 3; ++k) {
      const int c = (round + k) % 3;  // each takes each place in turn
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kExchangesPerRound; ++i)
        if (!contenders[c]()) return false;
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      rate[c] = kExchangesPerRound / took.count();
      rates[c].push_back(rate[c]);
    }
    simRatios.push_back(rate[1] / rate[0]);
    bareRatios.push_back(rate[2] / rate[0]);
  }
  r->echoRate = Median(rates[0]);
  r->simRate = Median(rates[1]);
  r->bareRate = Median(rates[2]);
  r->simRatio = Median(simRatios);
  r->bareRatio = Median(bareRatios);
  return true;
}

}  // namespace

// Every thread of the run (the link, the simulator, the echo peers) shares one processor:
// whether the scheduler puts two ping-pong partners on one core or on two changes a
// loopback round trip by half, and it would decide each figure by chance.
void PinToOneProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return;
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &set)) ++first;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

int main(int argc, char** argv) {
  PinToOneProcessor();
  QCoreApplication app(argc, argv);  // the link's sockets and serial port expect one
  std::printf("exchanges per second: the link against the simulator (sim) and against the echo peer (bare),\n"
              "each as the median of %d per-round ratios to the bare echo of the same bytes:\n",
              kRounds);
  int failed = 0;
  for (int k = kUdp; k <= kPty; ++k) {
    for (int w = kStateWord; w <= kEvents; ++w) {
      const std::string name = std::string(kKindName[k]) + "/" + kWorkName[w];
      CaseResult r;
      if (!RunCase(static_cast<Kind>(k), static_cast<Work>(w), &r)) {
        std::printf("  %-16s exchange failed\n", name.c_str());
        ++failed;
        continue;
      }
      std::printf("  %-16s request %3d B, reply %3d B: echo %7.0f/s  sim %7.0f/s ratio %.2f  bare %7.0f/s ratio %.2f\n",
                  name.c_str(), r.request, r.reply, r.echoRate, r.simRate, r.simRatio, r.bareRate, r.bareRatio);
      std::fflush(stdout);
    }
  }
  return failed == 0 ? 0 : 1;
}
