// One client floods the real server with frames of each hostile kind, 16 MiB logged in as
// an operator and 1 MiB without logging in, while another operator pings it one ping at a
// time. Prints that other client's longest wait for a ping during each flood against its
// longest wait with no flood in the same run (goal: under 100 ms), and the server's peak
// resident memory growth against the bytes sent (the cap: 4x).
#include <csignal>
#include <cstdio>

#include "hostileflood.h"
#include "serverprocess.h"
#include "usersfile.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  ServerProcess server;
  server.WriteFile("Config/Users.cfg", MakeUsersFile("adminpw", {{"op1", "pw", 1}, {"op2", "pw", 2}}));
  if (!server.Start()) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  const FloodResult idle = RunFlood(server.Pid(), "op1", "op2", "pw", std::string(), 60000, 500);
  std::printf("no flood: longest ping wait %.2f ms over %d pings\n\n", idle.longestWaitMs, idle.pingsSent);
  std::printf("%-18s %-14s %8s %8s %12s %9s %10s %s\n", "kind", "sender", "sent KB", "pings", "longest ms",
              "vs idle", "memory x", "offender");
  for (const HostileCase& c : HostileCases()) {
    const std::string stream = HostileStream(c.kind, c.totalBytes, c.frameBytes);
    const FloodResult r = RunFlood(server.Pid(), c.loggedIn ? "op1" : "", "op2", "pw", stream, 300000);
    std::printf("%-18s %-14s %8zu %8d %12.2f %8.1fx %9.2fx %s\n", HostileKindName(c.kind),
                c.loggedIn ? "operator" : "not logged in", stream.size() / 1024, r.pingsSent, r.longestWaitMs,
                idle.longestWaitMs > 0 ? r.longestWaitMs / idle.longestWaitMs : 0.0,
                static_cast<double>(r.peakGrowthKb) * 1024 / static_cast<double>(stream.size()),
                r.offenderClosed ? "closed" : (r.offenderCaughtUp ? "read through" : "not through"));
  }
  return 0;
}
