// A connection's bytes reach the worker only as fast as the worker reads them: past a bound
// of bytes handed over and not yet read, the socket is left to the kernel's flow control
// until the worker tells what it has read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <memory>

#include "ServerDefines.h"
#include "eventwait.h"
#include "listeningsocket.h"
#include "tcpclient.h"
#include "tcpserver.h"
#include "threadpayload.h"

namespace {

// Two passes of the event loop: a notifier whose socket is ready is woken in them, so what
// a watched socket would bring has come by then.
void TwoPasses() {
  EXPECT_TRUE(RunPosted());
  EXPECT_TRUE(RunPosted());
}

// Stands in for the worker: keeps what it is handed and reads it only when told to.
struct SlowWorker {
  QByteArray received;
  qint64 reported = 0;

  void ResiveMessage(long mes, long w) {
    if (mes != MES_CLIENT_DATA) return;
    const auto pack = TakeOwned<MES_CLIENT_DATA>(w, 0);
    received.append(pack->buf.get(), pack->len);
  }
};

class TcpClientFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    sender.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(WaitUntil([&] { return accepted >= 0; }, 5000));
    client = std::make_unique<TcpClient>(accepted, THREAD_ID_FIRST_CLIENT);
    // Handed over at once, as the server's client thread posts into the worker's pipe.
    client->run([this](long mes, long w, long, long) { worker.ResiveMessage(mes, w); });
  }

  int argc = 1;
  char name[16] = "tcpclient_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  qintptr accepted = -1;
  ListeningSocket listener{[this](qintptr descriptor) { accepted = descriptor; }};
  QTcpSocket sender;
  SlowWorker worker;
  std::unique_ptr<TcpClient> client;
};

}  // namespace

TEST_F(TcpClientFlow, StopsHandingOverWhileTheWorkerIsBehindAndGoesOnWhenItHasRead) {
  QByteArray flood(8 << 20, '\0');
  for (int i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7 + i / 65536);
  sender.write(flood);

  ASSERT_TRUE(WaitUntil([&] { return worker.received.size() >= TcpClient::kUnreadPause; }, 10000));
  TwoPasses();  // the socket is readable all along
  EXPECT_LT(worker.received.size(), TcpClient::kUnreadPause + TcpClient::kReadChunk);

  // The worker reads all it holds each time; the rest comes, whole and in order.
  const bool all = WaitUntil(
      [&] {
        if (worker.received.size() > worker.reported) {
          // Noted before telling: the client may hand over more bytes within BytesRead.
          const qint64 fresh = worker.received.size() - worker.reported;
          worker.reported = worker.received.size();
          client->BytesRead(fresh);
        }
        return worker.received.size() >= flood.size();
      },
      20000);
  ASSERT_TRUE(all) << worker.received.size() << " of " << flood.size();
  EXPECT_TRUE(worker.received == flood);
}

// The server ends a connection on its socket's disconnection, so that must come after the
// bytes the peer sent before it closed, also when both are in the kernel at the first read.
TEST_F(TcpClientFlow, BytesBeforeThePeerClosedArriveThenTheEndIsReported) {
  const QByteArray request = "{\"Signature\" : \"ID_BYE\"}";
  int ends = 0;
  qint64 receivedAtEnd = -1;
  QObject::connect(client.get(), &TcpClient::ended, [&] {
    ++ends;
    receivedAtEnd = worker.received.size();
  });
  sender.write(request);
  sender.flush();  // the bytes and the end reach the kernel together, before the first read
  sender.disconnectFromHost();
  pollfd end{static_cast<int>(accepted), POLLRDHUP, 0};
  ASSERT_EQ(::poll(&end, 1, 5000), 1);  // the peer's end is in the kernel, behind its bytes
  ASSERT_TRUE(WaitUntil([&] { return ends > 0; }, 5000));
  EXPECT_EQ(receivedAtEnd, request.size());
  EXPECT_EQ(worker.received, request);
  TwoPasses();
  EXPECT_EQ(ends, 1);
}


// What a peer that does not read leaves in the queue, counted, waits there and goes out
// whole and in order once it reads again; a peer that then resets the connection ends it
// once, and the socket is no longer watched.
TEST_F(TcpClientFlow, QueuedBytesWaitForAPeerThatDoesNotReadThenAResetEndsTheConnectionOnce) {
  constexpr int kFrames = 64, kFrameBytes = 64 << 10;
  // The kernel's buffers bounded on both ends, the send side as the server sets it: a
  // kernel that tunes them up to many MiB would otherwise take the 4 MiB unread.
  ::setsockopt(static_cast<int>(accepted), SOL_SOCKET, SO_SNDBUF, &TcpServer::kSocketSendBuffer,
               sizeof TcpServer::kSocketSendBuffer);
  sender.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 << 10);
  QByteArray expected;
  for (int f = 0; f < kFrames; ++f) {
    char* frame = new char[kFrameBytes];
    std::memset(frame, 'a' + f % 26, kFrameBytes);
    expected.append(frame, kFrameBytes);
    ASSERT_TRUE(client->Queue(frame, kFrameBytes));
  }
  sender.setReadBufferSize(4096);  // Qt's socket takes no more than this unless read
  int wrote = 0, ends = 0;
  QObject::connect(client.get(), &TcpClient::wrote, [&] { ++wrote; });
  QObject::connect(client.get(), &TcpClient::ended, [&] { ++ends; });
  client->Flush();
  // The peer reads nothing meanwhile.
  TwoPasses();
  EXPECT_GT(*client->Unsent(), 0) << "the kernel took 4 MiB unread";

  QByteArray received;
  ASSERT_TRUE(WaitUntil(
      [&] {
        received.append(sender.readAll());
        return received.size() >= expected.size();
      },
      10000));
  EXPECT_TRUE(received == expected);
  EXPECT_EQ(*client->Unsent(), 0);
  EXPECT_GT(wrote, 0);

  const int fd = static_cast<int>(sender.socketDescriptor());
  const linger reset{1, 0};
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  sender.abort();
  ASSERT_TRUE(WaitUntil([&] { return ends > 0; }, 5000));
  TwoPasses();
  EXPECT_EQ(ends, 1);
  char* late = new char[16]();
  ASSERT_TRUE(client->Queue(late, 16));
  client->Flush();  // an ended connection writes nothing and drops what is queued
  EXPECT_EQ(*client->Unsent(), 0);
}
