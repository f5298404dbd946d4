// One frame queued for several connections: each connection writes its own part of it, and a
// connection that ends halfway through the frame takes nothing from the others.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "eventwait.h"
#include "sharedframe.h"
#include "tcpclient.h"

namespace {

// A connection of the server and the peer at the other end of it (a socket pair).
struct Connection {
  explicit Connection(unsigned id) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    const int small = 16 << 10;  // a frame many times this size goes out in many writes
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    client = std::make_unique<TcpClient>(fds[0], id);
    client->run([](long, long, long, long) {});
    QObject::connect(client.get(), &TcpClient::ended, [this] { ended = true; });
    peer = fds[1];
  }
  ~Connection() {
    if (peer >= 0) ::close(peer);
  }
  // What the peer can read now, appended to `received`; false once it reads the end.
  bool Read() {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(peer, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) received.append(chunk, static_cast<size_t>(n));
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
  }

  std::unique_ptr<TcpClient> client;
  int peer = -1;
  std::string received;
  bool ended = false;
};

std::string FrameBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return bytes;
}

}  // namespace

TEST(SharedFrame, EachConnectionGetsTheWholeFrameWhenAnotherEndsHalfwayThroughIt) {
  int argc = 1;
  char name[] = "sharedframe_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const std::string bytes = FrameBytes(1 << 20);
  std::vector<std::unique_ptr<Connection>> connections;
  for (unsigned id = 0; id < 3; ++id) {
    connections.push_back(std::make_unique<Connection>(1000 + id));
    ASSERT_GE(connections.back()->peer, 0);
  }
  // Made once, a reference per connection passed in a message word, as the worker posts it;
  // the maker lets go of its own before any of it is sent.
  {
    const SharedFrame frame(bytes);
    for (auto& c : connections) ASSERT_TRUE(c->client->Queue(SharedFrame::FromWord(frame.ShareIntoWord()), 1));
  }
  for (auto& c : connections) c->client->Flush();
  Connection& quitter = *connections[1];
  ASSERT_TRUE(WaitUntil(
      [&] {
        quitter.Read();
        return quitter.received.size() > bytes.size() / 4;
      },
      10000));
  ASSERT_LT(quitter.received.size(), bytes.size()) << "the frame went whole before the peer left";
  ::close(quitter.peer);  // gone in the middle of the frame
  quitter.peer = -1;
  ASSERT_TRUE(WaitUntil([&] { return quitter.ended; }, 10000));
  quitter.client.reset();  // removed, as the client server removes an ended connection

  for (size_t k : {size_t{0}, size_t{2}}) {
    Connection& reader = *connections[k];
    ASSERT_TRUE(WaitUntil(
        [&] {
          reader.Read();
          return reader.received.size() >= bytes.size();
        },
        10000))
        << "connection " << k << " got " << reader.received.size() << " of " << bytes.size();
    EXPECT_TRUE(reader.received == bytes) << "connection " << k;
    EXPECT_EQ(*reader.client->Unsent(), 0) << "connection " << k;
    EXPECT_EQ(reader.client->OldestQueuedEvent(), 0u) << "connection " << k;
  }
}
