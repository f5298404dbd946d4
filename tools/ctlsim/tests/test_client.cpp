/*
 * The computer's side of the link for the tests. AssembleReply scans received bytes for one reply
 * frame, and StuffRequest and RequestFrame build what Send writes. TestClient opens a
 * pseudo-terminal or a loopback socket. Send frames a request for its serial, stuffed only on the
 * terminal, and Receive reads until AssembleReply gives a result, keeping bytes past that frame in
 * pending_ for the next Receive. Exchange pairs the two and cuts the frame down to its reply data.
 */
#include "test_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace ctlsim::test {

std::string TransportName(Transport t) {
  return t == Transport::kUdp ? "Udp" : t == Transport::kTcp ? "Tcp" : "Pty";
}

int AssembleReply(const uint8_t* buf, size_t n, uint16_t serial, bool destuff, Bytes* frame, size_t* used) {
  // These hold the positions of the latest 0xB9 and 0xB6, so both the frame search and de-stuffing
  // can test whether the previous input byte was one of them.
  long lastB9 = -1, lastB6 = -1;
  frame->clear();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = buf[i];
    const long pos = static_cast<long>(i);
    if (b == 0xB6) lastB6 = pos;
    if (b == 0xB9) lastB9 = pos;
    // A frame starts only at B9 followed by 46 while nothing has been collected; every byte before
    // that is skipped as noise.
    if (b == 0x46 && lastB9 >= 0 && lastB9 == pos - 1 && frame->empty()) {
      *frame = {0xB9, 0x46};
      continue;
    }
    if (frame->empty()) continue;
    // With destuff, the byte directly after 0xB9 or 0xB6 in the input is taken as stuffing and
    // dropped.
    if (destuff && (lastB9 == pos - 1 || lastB6 == pos - 1)) continue;
    frame->push_back(b);
    const size_t k = frame->size();
    // The third byte has to be 01 and the next two the serial, low byte first. Any other value
    // ends the scan with kAddressMismatch at once, without looking for a later frame.
    if ((k == 3 && b != 1) || (k == 4 && b != (serial & 0xFF)) || (k == 5 && b != (serial >> 8))) return kAddressMismatch;
    // The length byte at index 5 counts only the data. With six header bytes and two CRC bytes the
    // frame is complete at length + 8, for example 15 bytes for length 7.
    if (k >= 6 && k == static_cast<size_t>((*frame)[5]) + 8) {
      // used counts input bytes, stuffing included.
      if (used) *used = i + 1;
      const uint16_t crc = static_cast<uint16_t>((*frame)[k - 2] | ((*frame)[k - 1] << 8));
      return Crc16(frame->data(), k - 2) == crc ? 0 : kCrcMismatch;
    }
  }
  return kIncomplete;
}

Bytes StuffRequest(Bytes f) {
  // Only positions from 2 up to the one before last are checked. ++i steps onto the inserted 0x00,
  // so the loop's own ++i moves past it. For example, B6 49 01 B6 00 01 becomes B6 49 01 B6 00 00
  // 01.
  for (size_t i = 2; i + 1 < f.size(); ++i)
    if (f[i] == 0xB6) f.insert(f.begin() + static_cast<long>(++i), 0x00);
  return f;
}

Bytes RequestFrame(uint16_t serial, const Bytes& data) {
  return EncodeFrame(kRequestStart0, kRequestStart1, serial, data);
}

TestClient::TestClient(Transport t, Simulator& sim) : t_(t), serial_(sim.Serial()) {
  // The terminal is opened without becoming the controlling terminal and set to raw mode, so the
  // line discipline neither echoes nor changes frame bytes.
  if (t == Transport::kPty) {
    fd_ = open(sim.PtyPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
    return;
  }
  Connect(t == Transport::kUdp ? sim.UdpPort() : sim.TcpPort());
}

TestClient::TestClient(Transport t, uint16_t port, uint16_t serial) : t_(t), serial_(serial) { Connect(port); }

void TestClient::Connect(uint16_t port) {
  // connect fixes the peer, so plain write and read work on UDP too. On failure fd_ goes back to
  // -1 and ok() reports false.
  fd_ = socket(AF_INET, t_ == Transport::kUdp ? SOCK_DGRAM : SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

TestClient::~TestClient() {
  if (fd_ >= 0) close(fd_);
}

bool TestClient::SendRaw(const Bytes& bytes) {
  // One write per call, so on UDP each call sends exactly one datagram.
  return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool TestClient::Send(const Bytes& data) {
  const Bytes f = RequestFrame(serial_, data);
  // Only the terminal link carries stuffing.
  return SendRaw(t_ == Transport::kPty ? StuffRequest(f) : f);
}

int TestClient::Receive(int timeoutMs, Bytes* frame, Bytes* raw) {
  // Bytes left over from the previous Receive are tried first. With none, a timeout yields
  // kNoReply rather than kIncomplete.
  Bytes got = std::move(pending_);
  pending_.clear();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int result = got.empty() ? kNoReply : kIncomplete;
  for (;;) {
    if (!got.empty()) {
      size_t used = 0;
      result = AssembleReply(got.data(), got.size(), serial_, t_ == Transport::kPty, frame, &used);
      if (result != kIncomplete) {
        // When AssembleReply set no used, as on an address mismatch, raw gets all bytes read and
        // nothing is kept for later.
        if (raw) raw->assign(got.begin(), got.begin() + static_cast<long>(used ? used : got.size()));
        if (used) pending_.assign(got.begin() + static_cast<long>(used), got.end());
        return result;
      }
    }
    // One deadline covers all reads, so a reply arriving in pieces still gets timeoutMs in total.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    uint8_t buf[1024];
    const ssize_t n = read(fd_, buf, sizeof(buf));
    if (n <= 0) break;
    // Counts reads; on UDP each read takes one datagram.
    ++datagrams_;
    got.insert(got.end(), buf, buf + n);
  }
  if (raw) *raw = got;
  if (result == kIncomplete) pending_ = std::move(got);  // the rest may still come
  return result;
}

Bytes TestClient::Exchange(const Bytes& data) {
  Bytes frame;
  if (!Send(data) || Receive(2000, &frame) != 0) return {};
  // Drops the header and the two CRC bytes.
  return Bytes(frame.begin() + kHeaderSize, frame.end() - 2);
}

bool TestClient::PeerClosed(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  uint8_t b;
  // A read of 0 means end of stream. If a data byte arrives instead, it is consumed here and lost.
  return read(fd_, &b, 1) == 0;
}

}  // namespace ctlsim::test
