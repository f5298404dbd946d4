// One client floods the real server with frames of each hostile kind, 16 MiB logged in as
// an operator and 1 MiB without logging in, while another operator pings it one ping at a
// time. Prints that other client's longest wait for a ping during each flood against its
// longest wait with no flood in the same run (goal: under 100 ms), and the server's peak
// resident memory growth against the bytes sent (the cap: 4x).
//
// Then, with a registry of 5000 objects, the same for ID_GET_RTO_SUBLIST requests of 60,000
// copies of one id and of every id three times (goal: under 100 ms).
//
// Usage: bench_hostile [server executable...]. Without one it measures the server of this
// build; given two (a build before a change and one after), it measures both in the same
// run and sets their figures side by side, with the second's longest wait over the first's.
#include <QString>
#include <csignal>
#include <cstdio>
#include <vector>

#include "fill_registry.h"
#include "hostileflood.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "serverprocess.h"
#include "usersfile.h"

namespace {

struct Measured {
  bool started = false;
  FloodResult idle;
  std::vector<FloodResult> floods;  // one per hostile case, in the order of HostileCases()
  FloodResult sublistIdle, sublists;  // with the registry of kObjects
};

constexpr int kObjects = 5000;

std::string Sublist(int copiesOfFive, int everyIdTimes) {
  Json::Value request(Json::objectValue);
  request["Signature"] = "ID_GET_RTO_SUBLIST";
  Json::Value& list = request["RtoList"];
  for (int i = 0; i < copiesOfFive; ++i) JsonFrame::AppendEntry(list, "5");
  for (int t = 0; t < everyIdTimes; ++t)
    for (int id = 1; id <= kObjects; ++id) JsonFrame::AppendEntry(list, std::to_string(id));
  return JsonFrame::Frame(request);
}

// The other client's pings while one sends hostile object lists, on a server with a
// registry of kObjects objects.
bool MeasureSublists(const QString& binary, Measured& m) {
  ServerProcess server(QString(), binary);
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op1", "pw", 1}, {"op2", "pw", 2}}));
  FillRegistry(kObjects);
  if (!Registry().Save(server.ConfigDir() + "/RtoConfig.cfg") || !server.Start()) return false;
  m.sublistIdle = RunFlood(server.Pid(), "op1", "op2", "pw", std::string(), 60000, 500);
  std::string stream;
  for (int i = 0; i < 3; ++i) stream += Sublist(60000, 0) + Sublist(0, 3);
  m.sublists = RunFlood(server.Pid(), "op1", "op2", "pw", stream, 300000, 50);
  return true;
}

bool MeasureFloods(const QString& binary, Measured& m) {
  ServerProcess server(QString(), binary);
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op1", "pw", 1}, {"op2", "pw", 2}}));
  if (!server.Start()) return false;
  m.idle = RunFlood(server.Pid(), "op1", "op2", "pw", std::string(), 60000, 500);
  for (const HostileCase& c : HostileCases()) {
    const std::string stream = HostileStream(c.kind, c.totalBytes, c.frameBytes);
    m.floods.push_back(RunFlood(server.Pid(), c.loggedIn ? "op1" : "", "op2", "pw", stream, 300000));
  }
  return true;
}

// Each on a server of its own, the one before stopped.
Measured Measure(const QString& binary) {
  Measured m;
  m.started = MeasureFloods(binary, m) && MeasureSublists(binary, m);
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
  std::printf("\nobject lists of 60,000 copies of one id and of every id three times, %d objects:\n", kObjects);
  for (size_t b = 0; b < runs.size(); ++b) {
    const Measured& m = runs[b];
    std::printf("  server %zu: longest ping wait %.2f ms (%d pings, %d answered), no flood %.2f ms; memory %ld KB above "
                "its level; %s\n",
                b + 1, m.sublists.longestWaitMs, m.sublists.pingsSent, m.sublists.pingsAnswered, m.sublistIdle.longestWaitMs,
                m.sublists.peakGrowthKb, OffenderOutcome(m.sublists));
  }
  return 0;
}
