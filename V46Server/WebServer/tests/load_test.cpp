// Many requests in a row and many clients at once: every request is answered once and
// the process keeps no sockets or memory behind (measured with a margin, not timed).
#include <QDir>
#include <vector>

#include "liveserver.h"

namespace {

int OpenFileCount() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size()); }

// Accepted connections on `port` whose socket is still open: rows of the kernel's table
// with that local port, not listening, and with an inode (a closed socket's row, kept a
// while longer, has none).
int OpenConnectionsOn(int port) {
  QFile table("/proc/net/tcp");
  if (!table.open(QIODevice::ReadOnly)) return -1;
  int open = 0;
  for (const QByteArray& line : table.readAll().split('\n').mid(1)) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() < 10) continue;
    const bool listening = f[3] == "0A";
    if (f[1].split(':').value(1).toInt(nullptr, 16) == port && !listening && f[9] != "0") ++open;
  }
  return open;
}

qint64 ResidentKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Under AddressSanitizer freed memory waits in a quarantine, so resident memory grows
// there anyway; its leak checker watches memory in that build instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif
#else
constexpr bool kMeasureMemory = true;
#endif

constexpr int kFileMargin = 3;
constexpr qint64 kMemoryMarginKb = 2 * 1024;  // 2,000 leaked sockets would take about 11 MiB

class WebServerLoad : public LiveServer {
 protected:
  // Runs `count` requests through one curl, `parallel` at a time; the status codes in order.
  QList<QByteArray> CurlMany(int count, int parallel) {
    QStringList args{"-H", "Connection: close", "-o", "/dev/null", "-w", "%{http_code} %{errormsg}\n"};
    if (parallel > 1) {
      args += {"--parallel", "--parallel-immediate", "--parallel-max", QString::number(parallel)};
    }
    args << Url(QString("/index.html?n=[1-%1]").arg(count));
    QList<QByteArray> codes = Curl(args, 300000).out.split('\n');
    codes.removeAll(QByteArray());
    for (const QByteArray& code : codes) {
      if (code != "200 ") ADD_FAILURE() << code.toStdString();
    }
    return codes;
  }

  void Settle() {
    ASSERT_TRUE(WaitNoConnections());
    // The server's thread closes the last sockets after it has let them go.
    ASSERT_TRUE(WaitUntil([&] { return OpenConnectionsOn(mPort) == 0; }, 10000));
  }

  void ExpectFlatSince(int files, qint64 residentKb) {
    Settle();
    WaitUntil([&] { return OpenFileCount() <= files + kFileMargin; });
    EXPECT_LE(OpenFileCount(), files + kFileMargin);
    if (kMeasureMemory) {
      EXPECT_LE(ResidentKb(), residentKb + kMemoryMarginKb);
    }
  }
};

TEST_F(WebServerLoad, TwoThousandRequestsInARow) {
  // The quiet time only delays each answer; shortened, requests in a row run fast.
  mServer->SetQuietTime(5);
  ASSERT_EQ(CurlMany(100, 1).count("200 "), 100);  // warm-up
  Settle();
  const int files = OpenFileCount();
  const qint64 resident = ResidentKb();
  const QList<QByteArray> codes = CurlMany(2000, 1);
  EXPECT_EQ(codes.size(), 2000);
  EXPECT_EQ(codes.count("200 "), 2000);
  ExpectFlatSince(files, resident);
}

// Twenty connections open at once, each sending its request before any is answered.
void TwentyRawClients(int port) {
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  for (int i = 0; i < 20; ++i) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->connectToHost("127.0.0.1", static_cast<quint16>(port));
  }
  for (auto& socket : sockets) {
    ASSERT_TRUE(socket->waitForConnected(5000));
    socket->write("GET /index.html HTTP/1.1\r\nHost: h\r\n\r\n");
    socket->waitForBytesWritten(5000);
  }
  for (auto& socket : sockets) {
    QByteArray answer;
    QDeadlineTimer deadline(15000);
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
      socket->waitForReadyRead(100);
      answer += socket->readAll();
    }
    answer += socket->readAll();
    EXPECT_EQ(answer.count("HTTP/1.1 200 OK\n"), 1);
    EXPECT_TRUE(answer.endsWith("<html><body>index</body></html>\n"));
  }
}

TEST_F(WebServerLoad, TwentyClientsAtOnce) {
  TwentyRawClients(mPort);  // warm-up
  ASSERT_EQ(CurlMany(40, 20).count("200 "), 40);
  Settle();
  const int files = OpenFileCount();
  const qint64 resident = ResidentKb();
  for (int round = 0; round < 10; ++round) TwentyRawClients(mPort);
  const QList<QByteArray> codes = CurlMany(400, 20);
  EXPECT_EQ(codes.size(), 400);
  EXPECT_EQ(codes.count("200 "), 400);
  ExpectFlatSince(files, resident);
}

}  // namespace
