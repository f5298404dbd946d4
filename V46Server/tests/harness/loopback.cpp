/*
 * Opens loopback TCP connections, writes whole buffers with blocking writes, cuts the client
 * protocol's byte stream at its end marks and builds an MQTT CONNECT packet, so that callers can
 * poll the descriptors themselves.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

int ConnectLoopback(uint16_t port, int receiveBuffer) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set before connect so that the requested buffer size holds from the handshake on.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void TakeFrames(std::string& in, const std::function<void(const std::string&)>& take) {
  // Each pass hands over the text before the first end mark, then erases it together with the two
  // mark bytes; a trailing partial frame stays in `in`.
  for (size_t mark; (mark = in.find("\xF8\xEF")) != std::string::npos; in.erase(0, mark + 2)) take(in.substr(0, mark));
}

void WriteAll(int fd, const std::string& s) {
  for (size_t at = 0; at < s.size();) {
    const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

std::string MqttConnect(const std::string& clientId) {
  std::string body("\x00\x04MQTT\x04\x02\x00\x3c", 10);
  body += static_cast<char>(clientId.size() >> 8);
  body += static_cast<char>(clientId.size() & 0xFF);
  body += clientId;
  // The remaining length goes out as a single byte, so the body must stay under 128 bytes, which
  // allows a client id of at most 115 bytes.
  return std::string(1, '\x10') + static_cast<char>(body.size()) + body;
}
