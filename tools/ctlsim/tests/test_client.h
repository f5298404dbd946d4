#pragma once
// The computer's side of the link, as small as the tests need: builds requests,
// sends them over one transport and assembles replies the way the server does
// (frame search on 0xB9 0x46, de-stuffing on serial lines, address and CRC checks).
#include <memory>
#include <string>

#include "ctlsim.h"
#include "frame.h"

namespace ctlsim::test {

enum class Transport { kUdp, kTcp, kPty };
std::string TransportName(Transport t);

constexpr int kAddressMismatch = static_cast<int>(0x8004036D);
constexpr int kCrcMismatch = static_cast<int>(0x80040368);
constexpr int kIncomplete = static_cast<int>(0x8004036E);
constexpr int kNoReply = 1;

// Finds and checks one reply frame in `buf`; `used` gets the bytes up to its end.
int AssembleReply(const uint8_t* buf, size_t n, uint16_t serial, bool destuff, Bytes* frame, size_t* used);
// The computer's stuffing: a 0x00 after every 0xB6 from byte 2, except the last byte.
Bytes StuffRequest(Bytes frame);
Bytes RequestFrame(uint16_t serial, const Bytes& data);  // unstuffed

class TestClient {
 public:
  TestClient(Transport t, Simulator& sim);
  TestClient(Transport t, uint16_t port, uint16_t serial);  // UDP or TCP to 127.0.0.1:port
  ~TestClient();
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool Send(const Bytes& data);      // one request to the simulator's serial number
  bool SendRaw(const Bytes& bytes);  // as they are, one datagram on UDP
  // Reads until one reply frame is assembled or `timeoutMs` passes: 0, a frame error,
  // or kNoReply when nothing arrived. `raw` gets every byte read for this reply.
  int Receive(int timeoutMs, Bytes* frame, Bytes* raw = nullptr);
  void Discard() { pending_.clear(); }  // forget bytes left from earlier replies
  Bytes Exchange(const Bytes& data);  // reply data (after the header), empty on failure
  size_t Datagrams() const { return datagrams_; }
  // True when the peer closed the stream within `timeoutMs`.
  bool PeerClosed(int timeoutMs);

 private:
  void Connect(uint16_t port);

  Transport t_;
  uint16_t serial_;
  int fd_ = -1;
  Bytes pending_;        // bytes read past the previous reply
  size_t datagrams_ = 0;
};

}  // namespace ctlsim::test
