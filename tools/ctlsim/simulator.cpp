/*
 * Serves a controller model over UDP, TCP and a pseudo-terminal. A UDP thread blocks in recvfrom
 * while a poll thread watches the TCP listener, the TCP connections, the pty master and a wake
 * pipe. Both threads take `mu` before they touch the channels, the controller, the fault switches
 * or the queue of pending pieces. Each request frame passes through OnRequest, where it is counted
 * and kept, its faults are taken, and the Controller's reply is shaped by ShapeReply. The reply is
 * then written at once or queued by due time for the poll loop. The Start methods open a transport
 * under `mu` and then start the poll thread; Stop joins both threads before closing anything.
 */
#include "ctlsim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "linerate.h"
#include "reply_shaper.h"

namespace ctlsim {

namespace {

using Clock = std::chrono::steady_clock;
// How many recent request frames LastRequests can return.
constexpr size_t kKeptRequests = 64;
// Applied after framing, so only unframed leftovers are cut.
constexpr size_t kMaxStreamBuffer = 4096;  // a peer's unframed bytes kept at most
// Serves both as the poll timeout when nothing is queued and as the UDP receive time-out.
constexpr int kIdlePollMs = 200;

bool SetNonBlocking(int fd) {
  const int fl = fcntl(fd, F_GETFL, 0);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Strips trailing zeros and checks that 1 remains: 100 gives true, 120 ends at 12 and 0 at 0, both
// false.
bool IsPowerOfTen(size_t n) {
  for (; n >= 10 && n % 10 == 0; n /= 10) {
  }
  return n == 1;
}

}  // namespace

// The state both I/O threads and the public methods share; apart from the wake pipe, the threads
// and the stop flag, it is read and written only under `mu`.
struct Simulator::Impl {
  enum Kind { kUdp, kTcp, kPty };
  struct Channel {
    Kind kind = kUdp;
    int fd = -1;
    sockaddr_in peer{};      // UDP: sender of the last datagram
    Bytes rx;                // stream bytes not yet framed
    bool hasStale = false;   // a reply held back until the next request
    ShapedReply stale;
    sockaddr_in stalePeer{};
  };
  struct Pending {
    int channel;
    sockaddr_in peer;
    Bytes bytes;
    bool otherPort = false;
  };

  mutable std::mutex mu;
  bool valid = false;
  std::string error;
  std::unique_ptr<Controller> ctl;
  Faults faults{0};
  // Requests seen, indexed by their command byte.
  std::array<size_t, 256> counts{};
  size_t total = 0, repliesSent = 0, droppedEvents = 0;
  std::deque<Bytes> lastRequests;
  std::vector<Bytes> uploads;

  int udpFd = -1, udpOtherFd = -1, tcpFd = -1, ptyMaster = -1, ptySlave = -1;
  std::string ptyPath;
  std::map<int, Channel> channels;   // 1 UDP, 2 pty, 3.. TCP connections
  int nextChannel = 3;
  std::multimap<Clock::time_point, Pending> pending;  // equal times keep their order

  // Wake writes a byte to wake[1] so that a poll blocked on wake[0] returns and rebuilds its fd
  // set and its timeout.
  int wake[2] = {-1, -1};
  std::thread io, udpIo;
  std::atomic<bool> stopping{false};

  // --- under mu ---
  std::minstd_rand random{12345};  // which replies a fault share spoils, the same every run

  // Returns the faults to apply to this request, or none. A count of 0 means none, a nonzero
  // command filters on the command byte, and below 100 percent a random draw decides. A positive
  // count drops by one per spoilt reply and clears the switches at zero, so count 2 spoils two
  // matching replies; a negative count is never decremented and stays in force.
  Faults TakeFaults(uint8_t cmd) {
    if (faults.count == 0 || !faults.Any()) return Faults{0};
    if (faults.command != 0 && faults.command != cmd) return Faults{0};
    if (faults.percent < 100 && static_cast<int>(random() % 100) >= faults.percent) return Faults{0};
    const Faults now = faults;
    if (faults.count > 0 && --faults.count == 0) faults = Faults{0};
    return now;
  }

  // Pieces due now go out at once while nothing is queued (replies keep their order);
  // later ones wait in the I/O loop's queue.
  void Release(int ch, const ShapedReply& s, const sockaddr_in& peer) {
    // Counted even when there are no pieces, so dropped replies count as sent.
    ++repliesSent;
    const auto now = Clock::now();
    bool queued = false;
    for (const WirePiece& p : s.pieces) {
      // A zero-delay piece bypasses the queue only while it is empty; otherwise it is queued at
      // `now` and leaves after the earlier pieces, so replies keep their order.
      if (p.delayMs == 0 && pending.empty()) {
        WriteOut(Pending{ch, peer, p.bytes, s.otherPort});
        continue;
      }
      pending.emplace(now + std::chrono::milliseconds(p.delayMs), Pending{ch, peer, p.bytes, s.otherPort});
      queued = true;
    }
    // The poll thread may be sleeping for up to kIdlePollMs, or the caller may be the UDP thread,
    // so the loop is woken to take the new earliest due time.
    if (queued) Wake();
  }

  void OnRequest(int id, const Bytes& frame) {
    Channel& ch = channels[id];
    // The command is the first data byte, just after the 6-byte header; a frame with no data is
    // counted under 0.
    const uint8_t cmd = frame.size() > kFrameOverhead ? frame[kHeaderSize] : 0;
    ++counts[cmd];
    ++total;
    lastRequests.push_back(frame);
    if (lastRequests.size() > kKeptRequests) lastRequests.pop_front();
    // A held stale reply goes out to its original peer before the new request is answered.
    if (ch.hasStale) {
      ch.hasStale = false;
      Release(id, ch.stale, ch.stalePeer);
    }
    // The data lies between the 6-byte header and the 2-byte CRC.
    const Bytes data(frame.begin() + kHeaderSize, frame.end() - 2);
    const Faults f = TakeFaults(cmd);
    // A returnCode fault replaces the normal reply with ctl->Refusal carrying that code.
    const Bytes reply = f.returnCode ? ctl->Refusal(data, static_cast<uint16_t>(f.returnCode)) : ctl->Handle(data);
    // Pty lines carry stuffed frames, and only TCP can honour a close fault.
    ShapedReply s = ShapeReply(ctl->Serial(), reply, f, frame, ch.kind == kPty, ch.kind == kTcp);
    // CloseChannel erases the channel, so `ch` must not be used after this.
    if (s.close) return CloseChannel(id);
    if (s.holdStale) {
      ch.hasStale = true;
      ch.stale = std::move(s);
      // The peer is saved with the reply, so a later datagram from another sender does not
      // redirect it.
      ch.stalePeer = ch.peer;
      return;
    }
    Release(id, s, ch.peer);
  }

  // A datagram that is no request frame for this controller is taken as a block of
  // configuration data and acknowledged with an empty reply.
  void OnDatagram(const Bytes& dgram) {
    const DecodedRequest r = DecodeRequest(dgram.data(), dgram.size(), ctl->Serial(), false);
    if (r.status == DecodedRequest::kFrame) return OnRequest(1, r.frame);
    // Frames for another address get no reply and are not kept as uploads.
    if (r.status == DecodedRequest::kBadAddress) return;
    // Any other datagram (noise, partial frame, bad CRC or type) is kept and acknowledged with 7
    // data bytes, the first 4 the state word low byte first.
    uploads.push_back(dgram);
    Bytes ack(7, 0);
    const uint32_t w = ctl->StateWord();
    for (int i = 0; i < 4; ++i) ack[i] = static_cast<uint8_t>(w >> (8 * i));
    ShapedReply s;
    s.pieces.push_back({0, EncodeReply(ctl->Serial(), ack)});
    // The acknowledgement goes through Release unshaped, so fault switches never spoil it.
    Release(1, s, channels[1].peer);
  }

  // Frames every complete request in the channel's buffer. The consumed bytes are erased before
  // the status is checked, so noise goes even on kNeedMore and a partial frame stays for the next
  // read; bad CRC, address or type frames are consumed and skipped.
  void OnStream(int id) {
    Channel& ch = channels[id];
    for (;;) {
      const DecodedRequest r = DecodeRequest(ch.rx.data(), ch.rx.size(), ctl->Serial(), ch.kind == kPty);
      ch.rx.erase(ch.rx.begin(), ch.rx.begin() + r.consumed);
      if (r.status == DecodedRequest::kNeedMore) break;
      if (r.status == DecodedRequest::kFrame) {
        OnRequest(id, r.frame);
        // OnRequest may have erased the channel, which leaves `ch` dangling, so return before
        // touching it.
        if (!channels.count(id)) return;  // closed by a fault switch
      }
    }
    // Keeps only the newest 4096 bytes: with 5000 unframed bytes, the first 904 are dropped.
    if (ch.rx.size() > kMaxStreamBuffer) ch.rx.erase(ch.rx.begin(), ch.rx.end() - kMaxStreamBuffer);
  }

  // Only TCP descriptors belong to their channel; the UDP and pty descriptors are closed in Stop.
  void CloseChannel(int id) {
    auto it = channels.find(id);
    if (it == channels.end()) return;
    if (it->second.kind == kTcp) close(it->second.fd);
    channels.erase(it);
  }

  // A piece whose channel has gone, such as a closed TCP connection, is dropped silently.
  void WriteOut(const Pending& p) {
    auto it = channels.find(p.channel);
    if (it == channels.end()) return;
    const Channel& ch = it->second;
    ssize_t n = -1;
    // MSG_NOSIGNAL keeps a TCP peer that has closed from raising SIGPIPE; the failure shows up as
    // a short write below.
    if (ch.kind == kUdp)
      n = sendto(p.otherPort ? udpOtherFd : udpFd, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.peer), sizeof(p.peer));
    else if (ch.kind == kTcp)
      n = send(ch.fd, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
    else
      n = write(ch.fd, p.bytes.data(), p.bytes.size());
    // Short writes are not retried, only reported.
    if (n != static_cast<ssize_t>(p.bytes.size()))
      std::fprintf(stderr, "ctlsim: reply of %zu bytes not fully written\n", p.bytes.size());
  }

  // Writes every piece now due, earliest first, and leaves later ones queued.
  void FlushDue() {
    const auto now = Clock::now();
    while (!pending.empty() && pending.begin()->first <= now) {
      WriteOut(pending.begin()->second);
      pending.erase(pending.begin());
    }
  }

  // The +1 rounds the truncated milliseconds up: with 5.7 ms left the cast gives 5 and poll waits
  // 6, so it wakes after the due time instead of just before it; the result never exceeds
  // kIdlePollMs.
  int PollTimeout() const {
    if (pending.empty()) return kIdlePollMs;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(pending.begin()->first - Clock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms + 1, kIdlePollMs));
  }

  // --- I/O handlers, under mu ---
  // UDP has a thread of its own with a blocking read: one system call in and one out
  // per exchange. The read time-out lets it see the stop flag.
  void UdpLoop(int fd) {
    uint8_t buf[2048];
    while (!stopping) {
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      const ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0 || stopping) continue;
      std::lock_guard<std::mutex> lock(mu);
      channels[1].peer = from;
      OnDatagram(Bytes(buf, buf + n));
    }
  }

  // The listener is non-blocking, so this accepts until none are waiting; each connection takes
  // the next id from 3 upward, and ids are never reused.
  void Accept() {
    for (;;) {
      const int fd = accept(tcpFd, nullptr, nullptr);
      if (fd < 0) return;
      SetNonBlocking(fd);
      Channel ch;
      ch.kind = kTcp;
      ch.fd = fd;
      channels[nextChannel++] = std::move(ch);
    }
  }

  // Reads until the descriptor has no more, then frames what arrived. End of file or a hard error
  // closes a TCP channel and returns before `ch` is used again.
  void ReadStream(int id) {
    Channel& ch = channels[id];
    uint8_t buf[2048];
    for (;;) {
      const ssize_t n = read(ch.fd, buf, sizeof(buf));
      if (n > 0) {
        ch.rx.insert(ch.rx.end(), buf, buf + n);
        // A read that does not fill the buffer is taken as draining it; if more arrives, the next
        // poll reports it.
        if (static_cast<size_t>(n) < sizeof(buf)) break;  // drained; poll tells of more
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        if (ch.kind == kTcp) return CloseChannel(id);
        // pty: no reader on the other side right now; keep waiting
      }
      break;
    }
    OnStream(id);
  }

  // The fd set is built under `mu`, and poll runs without it so the UDP thread and API calls can
  // proceed. Ready descriptors are then handled under `mu`, and due pieces are flushed on every
  // pass, including time-outs. A channel closed between the two locked sections is skipped by the
  // count check.
  void Loop() {
    while (!stopping) {
      std::vector<pollfd> fds;
      std::vector<int> ids;  // channel per pollfd: -1 wake, 0 listen, else channel id
      int timeout;
      {
        std::lock_guard<std::mutex> lock(mu);
        fds.push_back({wake[0], POLLIN, 0});
        ids.push_back(-1);
        if (tcpFd >= 0) fds.push_back({tcpFd, POLLIN, 0}), ids.push_back(0);
        for (const auto& [id, ch] : channels)
          if (ch.fd >= 0 && ch.kind != kUdp) fds.push_back({ch.fd, POLLIN, 0}), ids.push_back(id);
        timeout = PollTimeout();
      }
      // Any poll error other than an interruption ends the loop.
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      std::lock_guard<std::mutex> lock(mu);
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (ids[i] == -1) {
          char drain[64];
          // The pipe is non-blocking, so this empties it fully and then stops.
          while (read(wake[0], drain, sizeof(drain)) > 0) {}
        } else if (ids[i] == 0) {
          Accept();
        } else if (channels.count(ids[i])) {
          ReadStream(ids[i]);
        }
      }
      FlushDue();
    }
  }

  // A failed write means the pipe is full, and a full pipe already wakes poll, so the error is
  // ignored.
  void Wake() {
    if (wake[1] >= 0) {
      const char c = 1;
      if (write(wake[1], &c, 1) < 0) {}
    }
  }

  // Starts the I/O thread once; call without mu.
  bool EnsureRunning() {
    // When the loop already runs, it is only woken so that it polls the newly opened descriptors.
    if (io.joinable()) return Wake(), true;
    // The pipe is made once and kept across Stop; the destructor closes it.
    if (wake[0] < 0 && (pipe(wake) != 0 || !SetNonBlocking(wake[0]) || !SetNonBlocking(wake[1]))) return false;
    // Cleared so that a restart after Stop runs the loop again.
    stopping = false;
    io = std::thread([this] { Loop(); });
    return true;
  }

  // Binds to loopback with SO_REUSEADDR; port 0 lets the system choose. A UDP socket gets a
  // receive time-out so UdpLoop can see `stopping`; a TCP socket becomes a non-blocking listener
  // with a backlog of 8.
  int OpenSocket(int type, uint16_t port) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    // kIdlePollMs in microseconds: 200 ms is {0, 200000}.
    const timeval slice{0, kIdlePollMs * 1000};
    const sockaddr_in a = Loopback(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
        (type == SOCK_DGRAM && setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof(slice)) != 0) ||
        (type == SOCK_STREAM && (!SetNonBlocking(fd) || listen(fd, 8) != 0))) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // Opens a pty master, unlocks it and finds its slave name; the master is non-blocking for the
  // poll loop. The slave is set raw so the line neither echoes nor translates bytes, and its path
  // is kept for PtyPath.
  bool OpenPty() {
    ptyMaster = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (ptyMaster < 0 || grantpt(ptyMaster) != 0 || unlockpt(ptyMaster) != 0 ||
        ptsname_r(ptyMaster, name, sizeof(name)) != 0 || !SetNonBlocking(ptyMaster))
      return CloseFd(ptyMaster), false;
    // The simulator keeps the slave open too: the line keeps its settings and the
    // master sees no hang-up while the peer has the device closed.
    ptySlave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (ptySlave < 0 || tcgetattr(ptySlave, &t) != 0) return CloseFd(ptySlave), CloseFd(ptyMaster), false;
    cfmakeraw(&t);
    tcsetattr(ptySlave, TCSANOW, &t);
    ptyPath = name;
    return true;
  }
};

// An invalid scenario still gets a controller built from the default model, so the getters work
// while every Start method refuses.
Simulator::Simulator(const Json::Value& scenario) : d_(std::make_unique<Impl>()) {
  ControllerModel model;
  d_->valid = BuildModel(scenario, &model, &d_->error);
  if (!d_->valid) model = ControllerModel{};
  d_->ctl = std::make_unique<Controller>(std::move(model));
}

// Stop joins the threads first, so the wake pipe is closed only once no thread can write to it.
Simulator::~Simulator() {
  Stop();
  CloseFd(d_->wake[0]);
  CloseFd(d_->wake[1]);
}

// Comments are allowed in the JSON; a parse error or an exception is reported as "path: message".
bool Simulator::LoadScenarioFile(const std::string& path, Json::Value& out, std::string* err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (err) *err = "cannot open " + path;
    return false;
  }
  Json::CharReaderBuilder b;
  b["allowComments"] = true;
  std::string errs;
  try {
    if (Json::parseFromStream(b, in, &out, &errs)) return true;
  } catch (const std::exception& e) {
    errs = e.what();
  }
  if (err) *err = path + ": " + errs;
  return false;
}

// Opens the main UDP socket and a second one on a system-chosen port, which the otherPort fault
// sends from. The receive thread starts under `mu` but takes the lock itself only per datagram.
bool Simulator::StartUdp(uint16_t port) {
  {
    std::lock_guard<std::mutex> lock(d_->mu);
    // Returns true when UDP is already open and false when the scenario is invalid.
    if (!d_->valid || d_->udpFd >= 0) return d_->valid && d_->udpFd >= 0;
    if (!d_->io.joinable()) d_->stopping = false;  // started again after Stop
    d_->udpFd = d_->OpenSocket(SOCK_DGRAM, port);
    if (d_->udpFd < 0) return false;
    d_->udpOtherFd = d_->OpenSocket(SOCK_DGRAM, 0);
    Impl::Channel ch;
    ch.kind = Impl::kUdp;
    ch.fd = d_->udpFd;
    d_->channels[1] = ch;
    // The thread receives the descriptor by value.
    d_->udpIo = std::thread([this, fd = d_->udpFd] { d_->UdpLoop(fd); });
  }
  return d_->EnsureRunning();
}

bool Simulator::StartTcp(uint16_t port) {
  {
    std::lock_guard<std::mutex> lock(d_->mu);
    if (!d_->valid || d_->tcpFd >= 0) return d_->valid && d_->tcpFd >= 0;
    d_->tcpFd = d_->OpenSocket(SOCK_STREAM, port);
    if (d_->tcpFd < 0) return false;
  }
  return d_->EnsureRunning();
}

bool Simulator::StartPty() {
  {
    std::lock_guard<std::mutex> lock(d_->mu);
    if (!d_->valid || d_->ptyMaster >= 0) return d_->valid && d_->ptyMaster >= 0;
    if (!d_->OpenPty()) return false;
    Impl::Channel ch;
    ch.kind = Impl::kPty;
    ch.fd = d_->ptyMaster;
    d_->channels[2] = ch;
  }
  return d_->EnsureRunning();
}

uint16_t Simulator::UdpPort() const {
  std::lock_guard<std::mutex> lock(d_->mu);
  return d_->udpFd >= 0 ? BoundPort(d_->udpFd) : 0;
}

uint16_t Simulator::TcpPort() const {
  std::lock_guard<std::mutex> lock(d_->mu);
  return d_->tcpFd >= 0 ? BoundPort(d_->tcpFd) : 0;
}

std::string Simulator::PtyPath() const {
  std::lock_guard<std::mutex> lock(d_->mu);
  return d_->ptyPath;
}

// Sets the stop flag, wakes and joins the poll thread, then shuts the UDP socket down to release
// the blocked read and joins that thread. Only after both joins does it take `mu`, which the
// handlers hold while they work. A second call finds nothing to join and no descriptor left to
// close.
void Simulator::Stop() {
  d_->stopping = true;
  if (d_->io.joinable()) {
    d_->Wake();
    d_->io.join();
  }
  if (d_->udpIo.joinable()) {
    shutdown(d_->udpFd, SHUT_RDWR);  // wakes the blocked read at once
    d_->udpIo.join();
  }
  std::lock_guard<std::mutex> lock(d_->mu);
  // Only TCP connections own their descriptor; the UDP and pty descriptors are closed through
  // their own fields below.
  for (auto& [id, ch] : d_->channels)
    if (ch.kind == Impl::kTcp) close(ch.fd);
  d_->channels.clear();
  d_->pending.clear();
  CloseFd(d_->udpFd);
  CloseFd(d_->udpOtherFd);
  CloseFd(d_->tcpFd);
  CloseFd(d_->ptySlave);
  CloseFd(d_->ptyMaster);
  d_->ptyPath.clear();
}

void Simulator::SetFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->faults = f;
}

// Held stale replies are dropped without being sent.
void Simulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->faults = Faults{0};
  for (auto& [id, ch] : d_->channels) ch.hasStale = false;
}

// An event without "time" is stamped with the controller's clock. A malformed event is reported
// and dropped, and an event the controller refuses adds to droppedEvents.
void Simulator::AppendEvent(const Json::Value& event) {
  std::lock_guard<std::mutex> lock(d_->mu);
  EventRecord e;
  std::string err;
  if (!BuildEvent(event, d_->ctl->Serial(), d_->ctl->ClockSeconds(), &e, &err))
    std::fprintf(stderr, "ctlsim: event dropped: %s\n", err.c_str());
  else if (!d_->ctl->AppendEvent(e) && IsPowerOfTen(++d_->droppedEvents))
    // Told at the 1st, 10th, 100th, ... drop: a peer that falls behind a fast stream would
    // otherwise bury the output under a line per event.
    std::fprintf(stderr, "ctlsim: event log full, event dropped (%zu so far)\n", d_->droppedEvents);
}

// Uses the controller's own serial as bcp; Serial() and SetTcoStateOf each take `mu` in turn,
// never nested.
void Simulator::SetTcoState(int /*zone: detectors are addressed by their number*/, int tco, int state) {
  SetTcoStateOf(Serial(), tco, state);
}

void Simulator::SetTcoStateOf(int bcp, int tco, int state) {
  std::lock_guard<std::mutex> lock(d_->mu);
  // Ids outside 0..65535 are reported the same way as an unknown detector.
  const bool known = bcp >= 0 && bcp <= 0xFFFF && tco >= 0 && tco <= 0xFFFF;
  if (!known || !d_->ctl->SetTcoState({static_cast<uint16_t>(bcp), static_cast<uint16_t>(tco)}, static_cast<uint16_t>(state)))
    std::fprintf(stderr, "ctlsim: no detector %d %d\n", bcp, tco);
}

// Each getter takes `mu` and returns its expression by value.
#define CTLSIM_GETTER(type, name, expr)           \
  type Simulator::name() const {                  \
    std::lock_guard<std::mutex> lock(d_->mu);     \
    return expr;                                  \
  }
CTLSIM_GETTER(uint32_t, ClockSeconds, d_->ctl->ClockSeconds())
CTLSIM_GETTER(size_t, TotalRequests, d_->total)
CTLSIM_GETTER(int, LastActionReturnCode, d_->ctl->LastAction().returnCode)
CTLSIM_GETTER(bool, Valid, d_->valid)
CTLSIM_GETTER(std::string, Error, d_->error)
CTLSIM_GETTER(uint16_t, Serial, d_->ctl->Serial())
CTLSIM_GETTER(uint32_t, StateWord, d_->ctl->StateWord())
CTLSIM_GETTER(size_t, EventCount, d_->ctl->EventCount())
CTLSIM_GETTER(size_t, EventCursor, d_->ctl->EventCursor())
CTLSIM_GETTER(size_t, MarkedCount, d_->ctl->MarkedCount())
CTLSIM_GETTER(ActionRecord, LastAction, d_->ctl->LastAction())
CTLSIM_GETTER(std::vector<std::vector<uint8_t>>, ConfigUploads, d_->uploads)
CTLSIM_GETTER(size_t, RepliesSent, d_->repliesSent)
CTLSIM_GETTER(size_t, PiecesWaiting, d_->pending.size())
CTLSIM_GETTER(size_t, DroppedEvents, d_->droppedEvents)
CTLSIM_GETTER(int, PtyLineRate, ReadLineRate(d_->ptySlave))
#undef CTLSIM_GETTER

size_t Simulator::RequestCount(uint8_t command) const {
  // Frames without data are counted under command 0.
  std::lock_guard<std::mutex> lock(d_->mu);
  return d_->counts[command];
}

// Returns the newest n frames, oldest first; at most kKeptRequests are kept.
std::vector<std::vector<uint8_t>> Simulator::LastRequests(size_t n) const {
  std::lock_guard<std::mutex> lock(d_->mu);
  const size_t k = std::min(n, d_->lastRequests.size());
  return {d_->lastRequests.end() - k, d_->lastRequests.end()};
}

void Simulator::SetSerial(uint16_t serial) {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->ctl->SetSerial(serial);
}

void Simulator::SetActionReturnCode(int rc) {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->ctl->SetActionReturnCode(rc);
}

void Simulator::LoseAcknowledgements(bool lose) {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->ctl->LoseAcknowledgements(lose);
}

void Simulator::SetClockSeconds(uint32_t packed) {
  std::lock_guard<std::mutex> lock(d_->mu);
  d_->ctl->SetClockSeconds(packed);
}

}  // namespace ctlsim
