/*
 * Runs a loopback flood test against the server on port 8081, measuring from /proc how the
 * server's memory grows. HostileCases lists each kind of hostile frame with a login state, a total
 * size and a frame size. HostileStream repeats one frame of that kind up to the total. RunFlood
 * connects an offender and a second peer, logging each in when a login is given. A thread writes
 * the stream and then a closing request from the offender, while the main loop pings from the
 * other peer, timing each answer and sorting what the offender receives.
 */
#include "hostileflood.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "jsonframe.h"
#include "loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

// The two bytes that end every frame, the same ones PutToTcpQueJsonBuffer appends to the server's
// JSON frames.
const std::string kMark("\xF8\xEF");

std::string Request(const std::string& signature, const char* key = nullptr, const std::string& value = "") {
  Json::Value v(Json::objectValue);
  v["Signature"] = signature;
  if (key) v[key] = value;
  return JsonFrame::Frame(v);
}

std::string LoginFrame(const std::string& login, const std::string& password) {
  Json::Value v(Json::objectValue);
  v["Signature"] = "ID_AUTHORIZATION";
  v["Login"] = login;
  v["Password"] = password;
  return JsonFrame::Frame(v);
}

// One frame of the kind filling about `bytes` bytes.
std::string OneFrame(HostileKind kind, size_t bytes) {
  const std::string head = "{\n\"Signature\": \"ID_PING\", \"a\": ";
  // Keeps 8 bytes for the tail and mark. The head is 31 bytes, so a request for 1024 bytes gives
  // room 985; a request of 39 bytes or less gives 0.
  const size_t room = bytes > head.size() + 8 ? bytes - head.size() - 8 : 0;
  switch (kind) {
    case HostileKind::DeepNesting:
      // The brackets are never closed, so the frame is not valid JSON, and the mark follows at
      // once.
      return head + std::string(room, '[') + kMark;
    case HostileKind::WideArrays: {
      std::string body = "[1";
      while (body.size() + 2 < room) body += ",1";
      return head + body + "]\n}\n" + kMark;
    }
    case HostileKind::LongStrings:
      return head + "\"" + std::string(room, 'x') + "\"\n}\n" + kMark;
    case HostileKind::ManySmallFrames:
      break;
  }
  // ManySmallFrames ignores `bytes`: every frame is an empty object plus the mark.
  return "{\n}\n" + kMark;
}

// A raw connection whose answers are cut into frames as they come.
struct RawPeer {
  int fd = -1;
  std::string in;
  bool closed = false;

  ~RawPeer() {
    if (fd >= 0) ::close(fd);
  }
  // Waits up to `ms` for bytes; false when none came.
  bool Receive(int ms) {
    pollfd p{fd, POLLIN, 0};
    // A time-out or poll error returns false without marking the peer closed.
    if (closed || ::poll(&p, 1, ms) <= 0) return false;
    char tmp[65536];
    const ssize_t n = ::recv(fd, tmp, sizeof tmp, MSG_DONTWAIT);
    // Zero means the server ended the connection and a negative value an error; both mark the peer
    // closed, and later calls return false at once.
    if (n <= 0) {
      closed = true;
      return false;
    }
    in.append(tmp, static_cast<size_t>(n));
    return true;
  }
  bool TakeFrame(Json::Value& out) {
    const size_t at = in.find(kMark);
    if (at == std::string::npos) return false;
    out = Json::Value();
    // The parse result is not checked: a frame that fails to parse is still dropped from `in`.
    JsonFrame::Parse(in.data(), in.data() + at, out);
    in.erase(0, at + 2);
    return true;
  }
  // Waits for a frame with that Signature, dropping others; false on time-out or close.
  bool WaitFor(const std::string& signature, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    Json::Value v;
    for (;;) {
      while (TakeFrame(v))
        if (JsonFrame::GetString(v, "Signature") == signature) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // Frames already buffered are taken before this test, so one that arrived before a close or
      // time-out still counts.
      if (left <= 0 || closed) return false;
      Receive(static_cast<int>(left));
    }
  }
};

bool Send(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    // A blocking send: it waits while the server leaves the socket unread, and MSG_NOSIGNAL turns
    // a broken connection into a failure instead of SIGPIPE.
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

bool ConnectAs(RawPeer& peer, const std::string& login, const std::string& password) {
  peer.fd = ConnectLoopback(8081);
  if (peer.fd < 0) return false;
  // An empty login only connects. A refused login gets a reply with another Signature, which
  // WaitFor drops until it times out.
  return login.empty() || (Send(peer.fd, LoginFrame(login, password)) && peer.WaitFor("ID_AUTHORIZATION", 10000));
}

// Sorts what the offender was answered.
void TakeOffenderAnswers(RawPeer& offender, const std::string& closing, FloodResult& r) {
  Json::Value v;
  while (offender.TakeFrame(v)) {
    const std::string sig = JsonFrame::GetString(v, "Signature");
    if (sig == "ID_AUTHORIZATION_FAULT") ++r.faults;
    else if (sig == closing && (sig == "ID_CHECK_DEMO" || JsonFrame::GetString(v, "Mark") == "end")) r.offenderCaughtUp = true;
    else ++r.otherAnswers;
  }
}

}  // namespace

const char* HostileKindName(HostileKind kind) {
  switch (kind) {
    case HostileKind::DeepNesting:
      return "deep nesting";
    case HostileKind::WideArrays:
      return "wide arrays";
    case HostileKind::LongStrings:
      return "long strings";
    case HostileKind::ManySmallFrames:
      return "many small frames";
  }
  return "?";
}

std::string HostileStream(HostileKind kind, size_t totalBytes, size_t frameBytes) {
  const std::string frame = OneFrame(kind, frameBytes);
  std::string stream;
  stream.reserve(totalBytes);
  while (stream.size() + frame.size() <= totalBytes) stream += frame;
  return stream;
}

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  for (const bool loggedIn : {true, false}) {
    const size_t total = loggedIn ? 16u << 20 : (1u << 20) - 256;  // room for the request after it
    for (const HostileKind kind :
         {HostileKind::DeepNesting, HostileKind::WideArrays, HostileKind::LongStrings, HostileKind::ManySmallFrames}) {
      const size_t wide = loggedIn ? 128u << 10 : 8u << 10;  // 2 bytes a value: the value bounds
      // Wide arrays get 128 KiB frames logged in and 8 KiB otherwise; the other kinds get 1 MiB
      // frames, capped at the total (1 MiB - 256 when not logged in).
      cases.push_back({kind, loggedIn, total, kind == HostileKind::WideArrays ? wide : std::min<size_t>(total, 1u << 20)});
    }
  }
  return cases;
}

long ProcStatusKb(qint64 pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return -1;
}

double ProcessCpuSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // The fields after the command name, which may hold blanks: state is the first, utime
  // and stime the 12th and 13th.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the ')' and the blank after it.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stoull(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

FloodResult RunFlood(qint64 serverPid, const std::string& offenderLogin, const std::string& otherLogin,
                     const std::string& password, const std::string& stream, int timeoutMs, int minPings) {
  FloodResult r;
  RawPeer other, offender;
  if (!ConnectAs(other, otherLogin, password) || !ConnectAs(offender, offenderLogin, password)) return r;
  // The request after the flood tells when the server has gone through it.
  const std::string closingSignature = offenderLogin.empty() ? "ID_CHECK_DEMO" : "ID_PING";
  const std::string closing = offenderLogin.empty() ? Request("ID_CHECK_DEMO") : Request("ID_PING", "Mark", "end");
  const long before = ProcStatusKb(serverPid, "VmRSS");
  // Writing 5 to clear_refs resets VmHWM, so the VmHWM read at the end is the peak from here on.
  std::ofstream("/proc/" + std::to_string(serverPid) + "/clear_refs") << "5";  // the peak starts here

  std::atomic<bool> written{false};
  std::thread writer([&] {
    // The closing request goes out only when the whole stream was sent.
    if (Send(offender.fd, stream)) Send(offender.fd, closing);
    written = true;
  });
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string ping = Request("ID_PING");
  // Goes on until the time-out, or until the offender is closed or caught up and at least minPings
  // pings were sent.
  while (Clock::now() < end && ((!r.offenderClosed && !r.offenderCaughtUp) || r.pingsSent < minPings)) {
    const auto sent = Clock::now();
    ++r.pingsSent;
    if (Send(other.fd, ping) && other.WaitFor("ID_PING", 10000)) ++r.pingsAnswered;
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    if (waited > r.longestWaitMs) r.longestWaitMs = waited;
    // Waits 1 ms per read while the writer is still sending so the pings stay frequent, and 10 ms
    // once it has finished.
    while (offender.Receive(written ? 10 : 1)) {
    }
    r.offenderClosed = offender.closed;
    TakeOffenderAnswers(offender, closingSignature, r);
  }
  if (r.offenderClosed || !written) ::shutdown(offender.fd, SHUT_RDWR);  // frees a writer still blocked
  writer.join();
  const long peak = ProcStatusKb(serverPid, "VmHWM");
  // Growth is clamped to 0, which also covers a failed read of either value (-1).
  r.peakGrowthKb = peak > before ? peak - before : 0;
  return r;
}
