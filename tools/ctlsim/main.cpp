// ctlsim --scenario file.json [--udp PORT] [--tcp PORT] [--pty]
// Prints one line per transport ("udp 127.0.0.1:PORT", "tcp 127.0.0.1:PORT",
// "pty /dev/pts/N"), then serves until SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctlsim.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ctlsim --scenario FILE [--udp PORT] [--tcp PORT] [--pty]\n");
  return 2;
}

// Base-10 text only: empty text, trailing characters such as "80x", negative values and values
// above 65535 are refused; "0" is accepted and leaves the port choice to the system.
bool ParsePort(const char* s, uint16_t* port) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenarioPath;
  bool udp = false, tcp = false, pty = false;
  uint16_t udpPort = 0, tcpPort = 0;
  // A flag that takes a value consumes the next argument; a flag without its value, a bad port or
  // an unknown argument falls through to the final else and exits with usage code 2.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--scenario" && hasValue) scenarioPath = argv[++i];
    else if (a == "--udp" && hasValue && ParsePort(argv[++i], &udpPort)) udp = true;
    else if (a == "--tcp" && hasValue && ParsePort(argv[++i], &tcpPort)) tcp = true;
    else if (a == "--pty") pty = true;
    else return Usage();
  }
  // A scenario path and at least one transport are both required.
  if (scenarioPath.empty() || !(udp || tcp || pty)) return Usage();

  Json::Value scenario;
  std::string err;
  if (!ctlsim::Simulator::LoadScenarioFile(scenarioPath, scenario, &err)) {
    std::fprintf(stderr, "ctlsim: %s\n", err.c_str());
    return 1;
  }
  // Block the stop signals before the I/O thread starts, so only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  ctlsim::Simulator sim(scenario);
  // The file parsed as JSON, but a key of the wrong type or range is reported here with the
  // message BuildModel left.
  if (!sim.Valid()) {
    std::fprintf(stderr, "ctlsim: %s: %s\n", scenarioPath.c_str(), sim.Error().c_str());
    return 1;
  }
  // Transports start in the order udp, tcp, pty, and the first one that fails ends the program;
  // strerror shows errno as the failed start left it.
  if ((udp && !sim.StartUdp(udpPort)) || (tcp && !sim.StartTcp(tcpPort)) || (pty && !sim.StartPty())) {
    std::fprintf(stderr, "ctlsim: cannot open a transport: %s\n", std::strerror(errno));
    return 1;
  }
  // The ports are read back from the bound sockets, so a port given as 0 prints the one the system
  // chose.
  if (udp) std::printf("udp 127.0.0.1:%u\n", sim.UdpPort());
  if (tcp) std::printf("tcp 127.0.0.1:%u\n", sim.TcpPort());
  if (pty) std::printf("pty %s\n", sim.PtyPath().c_str());
  std::fflush(stdout);

  int sig = 0;
  // Returns once SIGTERM or SIGINT is pending; Stop then joins the I/O threads and closes every
  // transport before exit.
  sigwait(&stop, &sig);
  sim.Stop();
  return 0;
}
