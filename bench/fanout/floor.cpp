/*
 * Sets a baseline for fan-out over loopback TCP. Open pairs a reading socket with an accepted
 * writing socket for each subscriber, and Receive reads the reading ends on its own thread. The
 * calling thread builds batches of fixed-size messages and writes each batch to every writing end,
 * timing only its own CPU. Each message carries its source and number in its first eight bytes,
 * and FixedSizeParser hands those to SequenceCheck. Connections closes every descriptor when
 * RunFloor returns, which is after the reader thread has been joined.
 */
#include "floor.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loopback.h"
#include "measures.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kEventsPerBatch = 8;  // per source: a batch as the server sends a poll's events

// A listening socket on an ephemeral loopback port; -1 on failure.
int ListenLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The checks short-circuit, so a failed socket skips bind. The zeroed port lets the kernel pick
  // one, and getsockname reads it back.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1024) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A message: its source and number, then filler up to `size` bytes.
void AppendMessage(std::string& out, int source, long number, size_t size) {
  const int32_t head[2] = {source, static_cast<int32_t>(number)};
  const size_t at = out.size();
  out.append(size, 'x');
  // The filler is appended first and the header is copied over its first eight bytes, so the
  // message is exactly `size` bytes.
  std::memcpy(&out[at], head, sizeof head);
}

// Whole messages of `size` bytes.
MessageParser FixedSizeParser(size_t size) {
  return [size](const char* data, size_t n, SequenceCheck& check) {
    size_t used = 0;
    // `used` never passes `n`, so the subtraction cannot wrap. With size 16 and n 40, two messages
    // are taken and 32 is returned. The trailing 8 bytes stay with the caller for the next read.
    for (; n - used >= size; used += size) {
      int32_t head[2];
      std::memcpy(head, data + used, sizeof head);
      check.Take(head[0], head[1]);
    }
    return used;
  };
}

// Owns every descriptor Open obtained, including the partial set left by a failed Open.
struct Connections {
  std::vector<int> readers, writers;
  ~Connections() {
    for (int fd : readers) ::close(fd);
    for (int fd : writers) ::close(fd);
  }
};

bool Open(int subscribers, Connections& c) {
  uint16_t port = 0;
  const int listener = ListenLoopback(port);
  if (listener < 0) return false;
  for (int k = 0; k < subscribers; ++k) {
    const int reader = ConnectLoopback(port);
    // Accepts only after a successful connect; the listener's backlog already holds that
    // connection.
    const int writer = reader < 0 ? -1 : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (reader >= 0) c.readers.push_back(reader);
    // A failed connect also leaves writer at -1, so the loop stops. A valid reader was kept above
    // and is still closed.
    if (writer < 0) break;
    const int one = 1;  // each batch leaves at once, as the server's sends do
    ::setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c.writers.push_back(writer);
  }
  ::close(listener);
  // True only when every subscriber got a pair. The listener is closed either way because no more
  // connects follow.
  return static_cast<int>(c.writers.size()) == subscribers;
}

}  // namespace

FloorResult RunFloor(int subscribers, int sources, long perSource, size_t size, int stallMs) {
  FloorResult r;
  // Keeps room for the 8-byte header.
  size = std::max<size_t>(size, 8);
  Connections c;
  if (!Open(subscribers, c)) return r;
  r.start = Clock::now();
  // Reading runs alongside the writes so the sockets are drained while this thread sends.
  // r.received is written before the join below.
  std::thread reader([&] { r.received = Receive(c.readers, sources, perSource, FixedSizeParser(size), r.start, stallMs); });
  const double cpu0 = ThreadCpuSeconds();
  std::string batch;
  for (long from = 0; from < perSource; from += kEventsPerBatch) {
    batch.clear();
    // With 2 sources, perSource 10 and from 8, the batch is numbers 8 and 9 for sources 0 and 1:
    // four messages, ordered by number and then by source.
    for (long n = from; n < std::min(perSource, from + kEventsPerBatch); ++n)
      for (int s = 0; s < sources; ++s) AppendMessage(batch, s, n, size);
    for (int fd : c.writers) WriteAll(fd, batch);
  }
  r.senderCpuSeconds = ThreadCpuSeconds() - cpu0;
  reader.join();
  // Set only after a successful Open and after the reader has finished.
  r.ok = true;
  return r;
}

}  // namespace bench
