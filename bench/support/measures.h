#pragma once
// CPU time of a process or of the calling thread, medians, and the descriptor limit.
#include <map>
#include <string>
#include <vector>

#include "medians.h"

namespace bench {

// User and system CPU seconds of a process so far (its threads included, in nanoseconds
// from the process's CPU clock); -1 when it cannot be read.
double ProcessCpuSeconds(long pid);
// The same for each thread of the process still running, by thread id, with the thread's
// name (nanoseconds from /proc/.../schedstat).
struct ThreadCpu {
  std::string name;
  double seconds = 0;
};
std::map<long, ThreadCpu> ThreadCpuSeconds(long pid);
// The thread that used the most CPU between two readings of ThreadCpuSeconds.
ThreadCpu BusiestThread(const std::map<long, ThreadCpu>& before, const std::map<long, ThreadCpu>& after);
// CPU seconds per thread name between two readings (threads of one name summed).
std::map<std::string, double> CpuByThreadName(const std::map<long, ThreadCpu>& before,
                                              const std::map<long, ThreadCpu>& after);
double ThreadCpuSeconds();
// Raises the open-file limit to its hard limit (drivers open many connections).
void RaiseFileLimit();

}  // namespace bench
