// One client floods the real server with frames of each hostile kind, 16 MiB logged in as
// an operator and 1 MiB without logging in, while another operator pings it one ping at a
// time. Prints that other client's longest wait for a ping during each flood against its
// longest wait with no flood in the same run (goal: under 100 ms), and the server's peak
// resident memory growth against the bytes sent (the cap: 4x).
//
// Usage: bench_hostile [server executable...]. Without one it measures the server of this
// build; given two (a build before a change and one after), it measures both in the same
// run and sets their figures side by side, with the second's longest wait over the first's.
#include <QString>
#include <csignal>
#include <cstdio>
#include <vector>

#include "hostileflood.h"
#include "serverprocess.h"
#include "usersfile.h"

namespace {

struct Measured {
  bool started = false;
  FloodResult idle;
  std::vector<FloodResult> floods;  // one per hostile case, in the order of HostileCases()
};

Measured Measure(const QString& binary) {
  Measured m;
  ServerProcess server(QString(), binary);
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op1", "pw", 1}, {"op2", "pw", 2}}));
  if (!server.Start()) return m;
  m.started = true;
  m.idle = RunFlood(server.Pid(), "op1", "op2", "pw", std::string(), 60000, 500);
  for (const HostileCase& c : HostileCases()) {
    const std::string stream = HostileStream(c.kind, c.totalBytes, c.frameBytes);
    m.floods.push_back(RunFlood(server.Pid(), c.loggedIn ? "op1" : "", "op2", "pw", stream, 300000));
  }
  return m;
}

const char* OffenderOutcome(const FloodResult& r) {
  return r.offenderClosed ? "closed" : (r.offenderCaughtUp ? "read through" : "not through");
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<QString> binaries;
  for (int i = 1; i < argc; ++i) binaries.push_back(QString::fromLocal8Bit(argv[i]));
  if (binaries.empty()) binaries.push_back(QString());
  std::vector<Measured> runs;
  for (size_t b = 0; b < binaries.size(); ++b) {
    runs.push_back(Measure(binaries[b]));
    if (!runs.back().started) {
      std::fprintf(stderr, "server %zu did not start\n", b + 1);
      return 1;
    }
    std::printf("server %zu %s: no flood, longest ping wait %.2f ms over %d pings\n", b + 1,
                binaries[b].isEmpty() ? "(this build)" : qPrintable(binaries[b]), runs.back().idle.longestWaitMs,
                runs.back().idle.pingsSent);
  }
  std::printf("\n%-18s %-14s %8s", "kind", "sender", "sent KB");
  for (size_t b = 0; b < runs.size(); ++b)
    std::printf(" | %zu: %6s %10s %8s %8s %-12s", b + 1, "pings", "longest ms", "vs idle", "memory x", "offender");
  if (runs.size() == 2) std::printf(" | %8s", "2 / 1");
  std::printf("\n");
  const std::vector<HostileCase> cases = HostileCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const HostileCase& c = cases[i];
    const double sent = static_cast<double>(HostileStream(c.kind, c.totalBytes, c.frameBytes).size());
    std::printf("%-18s %-14s %8.0f", HostileKindName(c.kind), c.loggedIn ? "operator" : "not logged in", sent / 1024);
    for (const Measured& m : runs) {
      const FloodResult& r = m.floods[i];
      std::printf(" |    %6d %10.2f %7.1fx %7.2fx %-12s", r.pingsSent, r.longestWaitMs,
                  m.idle.longestWaitMs > 0 ? r.longestWaitMs / m.idle.longestWaitMs : 0.0,
                  static_cast<double>(r.peakGrowthKb) * 1024 / sent, OffenderOutcome(r));
    }
    if (runs.size() == 2 && runs[0].floods[i].longestWaitMs > 0)
      std::printf(" | %7.2fx", runs[1].floods[i].longestWaitMs / runs[0].floods[i].longestWaitMs);
    std::printf("\n");
  }
  return 0;
}
