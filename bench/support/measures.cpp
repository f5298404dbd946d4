#include "measures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

namespace {

double Seconds(const timespec& ts) { return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9; }

// The name and CPU seconds of a thread: the name from its stat file, the time in
// nanoseconds from its schedstat (stat counts clock ticks of 10 ms, too coarse for runs of
// a tenth of a second), else from stat; false when it cannot be read.
bool ReadThread(const std::string& dir, ThreadCpu& out) {
  FILE* f = std::fopen((dir + "/stat").c_str(), "r");
  if (!f) return false;
  char line[1024] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  // The command name in parentheses may hold blanks: fields are counted after its end.
  const char* open = std::strchr(line, '(');
  const char* close = std::strrchr(line, ')');
  if (!open || !close || close < open) return false;
  unsigned long utime = 0, stime = 0;
  // Field 3 (state) follows the name; utime and stime are fields 14 and 15.
  if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return false;
  out.name.assign(open + 1, close);
  out.seconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  if (FILE* sched = std::fopen((dir + "/schedstat").c_str(), "r")) {
    unsigned long long ns = 0;
    if (std::fscanf(sched, "%llu", &ns) == 1) out.seconds = static_cast<double>(ns) / 1e9;
    std::fclose(sched);
  }
  return true;
}

}  // namespace

double ProcessCpuSeconds(long pid) {
  // The process's CPU clock: nanoseconds, every thread included, also those that ended.
  clockid_t clock{};
  timespec ts{};
  if (::clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
  return Seconds(ts);
}

std::map<long, ThreadCpu> ThreadCpuSeconds(long pid) {
  std::map<long, ThreadCpu> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    ThreadCpu t;
    if (e->d_name[0] != '.' && ReadThread(dir + "/" + e->d_name, t)) out[std::atol(e->d_name)] = t;
  }
  ::closedir(d);
  return out;
}

ThreadCpu BusiestThread(const std::map<long, ThreadCpu>& before, const std::map<long, ThreadCpu>& after) {
  ThreadCpu best;
  for (const auto& [tid, t] : after) {
    const auto b = before.find(tid);
    const double used = t.seconds - (b == before.end() ? 0 : b->second.seconds);
    if (used > best.seconds) best = {t.name, used};
  }
  return best;
}

std::map<std::string, double> CpuByThreadName(const std::map<long, ThreadCpu>& before,
                                              const std::map<long, ThreadCpu>& after) {
  std::map<std::string, double> used;
  for (const auto& [tid, t] : after) {
    const auto b = before.find(tid);
    used[t.name] += t.seconds - (b == before.end() ? 0 : b->second.seconds);
  }
  return used;
}

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return Seconds(ts);
}

void RaiseFileLimit() {
  rlimit lim{};
  ::getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace bench
