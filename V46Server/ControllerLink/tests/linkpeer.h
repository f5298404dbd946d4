#pragma once
// Test-local controller stand-ins for the transport tests: a UDP, a TCP and a pseudo-terminal
// peer that parse the request frame and answer with bytes the test chooses. They encode
// frames on their own, not through the link's code.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QObject>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cbcp.h"
#include "crc.h"

namespace linktest {

using Bytes = std::vector<uint8_t>;

// `a` then `b`, copied into storage of the final size. Growing a vector by insert instead
// makes g++ 12 at -O2 believe the copy runs past the old storage's bytes.
inline Bytes Cat(const Bytes& a, const Bytes& b) {
  Bytes out(a.size() + b.size());
  std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), out.begin()));
  return out;
}

// A reply frame written independently of the link: header, data, CRC low byte first.
inline Bytes ReplyFrame(uint16_t serial, const Bytes& data) {
  Bytes f = Cat({0xB9, 0x46, 0x01, static_cast<uint8_t>(serial), static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(data.size())}, data);
  const uint16_t crc = calc_crc_ccitt(f.data(), static_cast<int>(f.size()));
  f.push_back(static_cast<uint8_t>(crc));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  return f;
}

// RESP_Base (state word, echo, return code) followed by `tail`.
inline Bytes ReplyData(uint8_t echo, uint32_t stateWord = 0, uint16_t retCode = 0, const Bytes& tail = {}) {
  return Cat({static_cast<uint8_t>(stateWord), static_cast<uint8_t>(stateWord >> 8), static_cast<uint8_t>(stateWord >> 16),
              static_cast<uint8_t>(stateWord >> 24), echo, static_cast<uint8_t>(retCode), static_cast<uint8_t>(retCode >> 8)},
             tail);
}

// The controller's stuffing on serial lines: 0x00 after every 0xB6 and 0xB9 past the start.
inline Bytes StuffReply(const Bytes& f) {
  Bytes out(f.begin(), f.begin() + 2);
  for (size_t i = 2; i < f.size(); ++i) {
    out.push_back(f[i]);
    if (f[i] == 0xB6 || f[i] == 0xB9) out.push_back(0x00);
  }
  return out;
}

// Takes one whole request frame (0xB6 0x49 ...) off the front of `buf`; its data in `data`.
inline bool TakeRequest(Bytes& buf, Bytes& data, bool stuffed) {
  size_t start = 0;
  while (start + 1 < buf.size() && !(buf[start] == 0xB6 && buf[start + 1] == 0x49)) ++start;
  if (start + 1 >= buf.size()) return false;
  Bytes frame = {0xB6, 0x49};
  bool afterB6 = false;
  size_t i = start + 2;
  for (; i < buf.size(); ++i) {
    const uint8_t b = buf[i];
    if (stuffed && afterB6) {
      afterB6 = false;
      if (b == 0x00) continue;
    }
    frame.push_back(b);
    afterB6 = b == 0xB6;
    if (frame.size() >= 6 && frame.size() == frame[5] + 8u) break;
  }
  if (frame.size() < 6 || frame.size() != frame[5] + 8u) return false;
  data.assign(frame.begin() + 6, frame.end() - 2);
  buf.erase(buf.begin(), buf.begin() + static_cast<long>(i + 1));
  return true;
}

// What a peer does with one request: pieces written with a delay before each, then maybe
// closing the connection (TCP).
struct Chunk {
  Bytes bytes;
  int delayMs = 0;
};
struct Plan {
  std::vector<Chunk> chunks;
  bool close = false;
};
using Handler = std::function<Plan(const Bytes& request)>;

inline Plan Answer(Bytes bytes) { return Plan{{Chunk{std::move(bytes), 0}}, false}; }

// A CBcp whose link can be driven from the test's thread: the run flag is set as if its
// thread ran, and cleared by StopLink.
class TestBcp : public CBcp {
 public:
  TestBcp(uint16_t serial, const char* ip, int port, connection_type type)
      : CBcp(serial, ip, "255.255.255.0", "0.0.0.0", port, type, 2000, nullptr, nullptr) {
    bRun = true;
    // No core receives the link's connection records and messages: they are freed here.
    QObject::connect(this, &CThread::sPostMessage, [](long mes, long, long l, long) {
      if (mes == 1028) delete reinterpret_cast<PostedRecord*>(l);
      if (mes == 1029 || mes == 1042) delete reinterpret_cast<Json::Value*>(l);
    });
  }
  void StopLink() { bRun = false; }
};

// Records the link-error messages the CBcp posts.
struct LinkErrors {
  std::vector<long> codes;
  explicit LinkErrors(CBcp& bcp) {
    QObject::connect(&bcp, &CThread::sPostMessage, [this](long mes, long, long l, long) {
      if (mes == 1035) codes.push_back(l);
    });
  }
};

// One exchange of a one-byte command on the link.
struct Exchange {
  int rc;
  Bytes reply;
};
inline Exchange Ask(CBcp& bcp, uint8_t cmd = 0x80) {
  PACKET out;
  int len = -1;
  const int rc = bcp.SendCmdToBcp(&cmd, 1, out, &len);
  return {rc, Bytes(out, out + (len > 0 ? len : 0))};
}

// Base of the peers: one I/O thread, stopped by the destructor.
class PeerBase {
 public:
  explicit PeerBase(Handler h) : mHandler(std::move(h)) {}
  virtual ~PeerBase() { Stop(); }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  size_t Requests() const { return mRequests.load(); }
  std::vector<Bytes> Received() {
    std::lock_guard<std::mutex> l(mMutex);
    return mReceived;
  }

 protected:
  void Start() { mThread = std::thread([this] { Loop(); }); }
  virtual void Loop() = 0;
  Plan Handle(const Bytes& data) {
    {
      std::lock_guard<std::mutex> l(mMutex);
      mReceived.push_back(data);
    }
    ++mRequests;
    return mHandler(data);
  }
  static bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // The delays a test gives the pieces of a reply: the late controller is the behaviour.
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  Handler mHandler;
  std::atomic<bool> mStop{false};
  std::atomic<size_t> mRequests{0};
  std::mutex mMutex;
  std::vector<Bytes> mReceived;
  std::thread mThread;
};

inline sockaddr_in Loopback(uint16_t port, uint32_t address = INADDR_LOOPBACK) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

inline uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t l = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  return ntohs(a.sin_port);
}

class UdpPeer : public PeerBase {
 public:
  // On 127.0.0.1 unless another loopback `address` is given.
  explicit UdpPeer(Handler h, uint32_t address = INADDR_LOOPBACK) : PeerBase(std::move(h)) {
    mFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0, address);
    ::bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    mPort = LocalPort(mFd);
    Start();
  }
  ~UdpPeer() override {
    Stop();
    ::close(mFd);
  }
  uint16_t Port() const { return mPort; }
  // Sends a datagram from the peer's own address to `port`.
  void SendTo(uint16_t port, const Bytes& b) {
    sockaddr_in to = Loopback(port);
    ::sendto(mFd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }

 private:
  void Loop() override {
    while (!mStop) {
      if (!Readable(mFd, 10)) continue;
      uint8_t buf[2048];
      sockaddr_in from{};
      socklen_t fl = sizeof(from);
      const ssize_t n = ::recvfrom(mFd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fl);
      if (n <= 0) continue;
      Bytes raw(buf, buf + n), data;
      if (!TakeRequest(raw, data, false)) continue;
      for (const Chunk& c : Handle(data).chunks) {
        Sleep(c.delayMs);
        ::sendto(mFd, c.bytes.data(), c.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
      }
    }
  }
  int mFd = -1;
  uint16_t mPort = 0;
};

class TcpPeer : public PeerBase {
 public:
  explicit TcpPeer(Handler h) : PeerBase(std::move(h)) {
    mListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a = Loopback(0);
    ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(mListen, 4);
    mPort = LocalPort(mListen);
    Start();
  }
  ~TcpPeer() override {
    Stop();
    ::close(mListen);
  }
  uint16_t Port() const { return mPort; }
  size_t Connections() const { return mConnections.load(); }

 private:
  void Loop() override {
    int conn = -1;
    Bytes buf;
    while (!mStop) {
      if (conn < 0) {
        if (!Readable(mListen, 10)) continue;
        conn = ::accept(mListen, nullptr, nullptr);
        ++mConnections;
        buf.clear();
        continue;
      }
      if (Readable(mListen, 0)) {  // the client gave up the old connection and opened a new one
        ::close(conn);
        conn = -1;
        continue;
      }
      if (!Readable(conn, 10)) continue;
      uint8_t b[1024];
      const ssize_t n = ::recv(conn, b, sizeof(b), 0);
      if (n <= 0) {
        ::close(conn);
        conn = -1;
        continue;
      }
      buf.insert(buf.end(), b, b + n);
      Bytes data;
      while (conn >= 0 && TakeRequest(buf, data, false)) {
        const Plan p = Handle(data);
        for (const Chunk& c : p.chunks) {
          Sleep(c.delayMs);
          ::send(conn, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        }
        if (p.close) {
          ::close(conn);
          conn = -1;
        }
      }
    }
    if (conn >= 0) ::close(conn);
  }
  int mListen = -1;
  uint16_t mPort = 0;
  std::atomic<size_t> mConnections{0};
};

// A pseudo-terminal pair: the link opens SlavePath(), the peer works on the master side.
class PtyPeer : public PeerBase {
 public:
  explicit PtyPeer(Handler h) : PeerBase(std::move(h)) {
    mMaster = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(mMaster);
    unlockpt(mMaster);
    mSlave = ptsname(mMaster);
    // Keep one slave descriptor open so the master never sees a hang-up between opens.
    mSlaveKeep = ::open(mSlave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(mSlaveKeep, &t);
    cfmakeraw(&t);
    tcsetattr(mSlaveKeep, TCSANOW, &t);
    Start();
  }
  ~PtyPeer() override {
    Stop();
    ::close(mSlaveKeep);
    ::close(mMaster);
  }
  const std::string& SlavePath() const { return mSlave; }
  int SlaveFd() const { return mSlaveKeep; }
  std::vector<Bytes> RawReceived() {
    std::lock_guard<std::mutex> l(mMutex);
    return mRaw;
  }

 private:
  void Loop() override {
    Bytes buf;
    while (!mStop) {
      if (!Readable(mMaster, 10)) continue;
      uint8_t b[1024];
      const ssize_t n = ::read(mMaster, b, sizeof(b));
      if (n <= 0) {
        Sleep(5);  // the slave side hung up: readable at once, tried again until it is back
        continue;
      }
      buf.insert(buf.end(), b, b + n);
      {
        std::lock_guard<std::mutex> l(mMutex);
        mRaw.emplace_back(b, b + n);
      }
      Bytes data;
      while (TakeRequest(buf, data, true)) {
        for (const Chunk& c : Handle(data).chunks) {
          Sleep(c.delayMs);
          if (::write(mMaster, c.bytes.data(), c.bytes.size()) < 0) break;
        }
      }
    }
  }
  int mMaster = -1;
  int mSlaveKeep = -1;
  std::string mSlave;
  std::vector<Bytes> mRaw;
};

}  // namespace linktest
