#pragma once
// Hostile input against the real server, for the tests and the benchmark alike: one
// connection floods the server with frames of one kind while another, logged in, keeps
// pinging; the run tells how the server treated the offender, how long the other client
// waited at most and how much the server's resident memory grew.
#include <QtGlobal>
#include <string>
#include <vector>

enum class HostileKind { DeepNesting, WideArrays, LongStrings, ManySmallFrames };

const char* HostileKindName(HostileKind kind);

// Frames of that kind, each at most `frameBytes` long (pings where the kind allows a
// Signature), together at most `totalBytes`.
std::string HostileStream(HostileKind kind, size_t totalBytes, size_t frameBytes);

struct HostileCase {
  HostileKind kind;
  bool loggedIn;      // the offender logs in as an operator first
  size_t totalBytes;  // 16 MiB from an operator, just under 1 MiB otherwise: the caps
  size_t frameBytes;
};

// Each kind from an operator and from a connection that never logs in, the frames as
// large as the server still parses (wide arrays) or 1 MiB.
std::vector<HostileCase> HostileCases();

struct FloodResult {
  bool offenderClosed = false;  // the server closed the offender's connection
  bool offenderCaughtUp = false;  // the request sent after the flood was answered
  int faults = 0;               // ID_AUTHORIZATION_FAULT answers to the offender
  int otherAnswers = 0;         // answers to the offender other than those two
  int pingsSent = 0, pingsAnswered = 0;  // the other client's
  double longestWaitMs = 0;     // the other client's longest wait for a ping
  long peakGrowthKb = 0;        // peak resident memory of the server above its level before
};

// `offenderLogin` empty: the offender never logs in. Both clients log in as operators
// with `password`. Ends when the offender was closed or caught up and at least `minPings`
// pings were sent, or after `timeoutMs`.
FloodResult RunFlood(qint64 serverPid, const std::string& offenderLogin, const std::string& otherLogin,
                     const std::string& password, const std::string& stream, int timeoutMs, int minPings = 0);

// A line of /proc/<pid>/status in kilobytes ("VmRSS", "VmHWM"), -1 when not readable.
long ProcStatusKb(qint64 pid, const char* key);
// The user and system CPU seconds a process has used, -1 when not readable.
double ProcessCpuSeconds(qint64 pid);
