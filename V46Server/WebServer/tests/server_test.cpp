// The web server in its thread on loopback, driven by curl and by raw sockets.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "liveserver.h"

namespace {

using WebServerLive = LiveServer;

// Returns the bytes after the first CRLF blank line, or nothing when the answer has none.
QByteArray Body(const QByteArray& answer) {
  const int split = answer.indexOf("\r\n\r\n");
  return split < 0 ? QByteArray() : answer.mid(split + 4);
}

// "/" serves index.html. File answers end their header lines with LF alone. The length 32 is that
// of the index page written in SetUp.
TEST_F(WebServerLive, RootServesIndexWithLfEndedLines) {
  const CurlResult result = Curl({"-i", Url("/")});
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "HTTP/1.1 200 OK\nServer: \"SERVERNAME\"\nContent-Length: 32\n"
                        "Content-Type: text/html\n\n<html><body>index</body></html>\n");
}

// "-w" makes curl print just the status and the Content-Type. The extension match is
// case-sensitive, and WriteFile creates "sub" for the nested page.
TEST_F(WebServerLive, FilesCarryTheirMimeType) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "text/plain"},         {"p.jpg", "image/jpeg"},
      {"p.JPG", "application/octet-stream"}, {"i.png", "image/png"},
      {"s.wav", "audio/x-wav"},        {"x.unknown", "application/octet-stream"},
      {"sub/page.htm", "text/html"},
  };
  for (const auto& c : cases) {
    WriteFile(c.first, "content");
    const CurlResult result =
        Curl({"-o", "/dev/null", "-w", "%{http_code} %{content_type}", Url(QString("/") + c.first)});
    EXPECT_EQ(result.out, QByteArray("200 ") + c.second) << c.first;
  }
}

// Values 0 to 250 repeat, NULs included, across three 1024-byte pieces that must arrive
// reassembled byte for byte.
TEST_F(WebServerLive, FileOf2500BytesArrivesWhole) {
  QByteArray content(2500, '\0');
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  WriteFile("big.bin", content);
  EXPECT_EQ(Curl({Url("/big.bin")}).out, content);
}

// The missing path is echoed with "&" escaped, under a CRLF-ended 404 status line.
TEST_F(WebServerLive, NotFoundEchoesTheEscapedPath) {
  const CurlResult result = Curl({"-i", Url("/missing&x")});
  EXPECT_TRUE(result.out.startsWith("HTTP/1.1 404 Not Found\r\n")) << result.out.toStdString();
  EXPECT_EQ(Body(result.out), "<h1>Wrong URL</h1>Path is : &gt;/missing&amp;x&lt;");
}

// Without credentials, the answer is a 401 challenge with an empty body. A wrong user or wrong
// password gives 401 with the message and links. Only the defaults qzr and vlox give 202. Each
// Content-Length must match its body.
TEST_F(WebServerLive, AuthenticationExample) {
  const QByteArray links = "<p><a href='/red'>red</a> <br><a href='/blue'>blue</a> <br>"
                           "<a href='/form'>form</a> <br><a href='/auth'>authentication example</a>"
                           " [use <b>qzr</b> as username<br><a href='/header'>show some HTTP "
                           "header details</a> ";
  const QByteArray challenge = "WWW-Authenticate: Basic Realm=\"Private Stuff\"\r\n";
  struct Case {
    QStringList credentials;
    const char* status;
    bool challenged;
    QByteArray body;
  };
  const Case cases[] = {
      {{}, "HTTP/1.1 401 Unauthorized\r\n", true, ""},
      {{"-u", "qzr:wrong"}, "HTTP/1.1 401 Unauthorized\r\n", true,
       "<h1>Wrong username or password</h1>" + links},
      {{"-u", "qzrx:vlox"}, "HTTP/1.1 401 Unauthorized\r\n", true,
       "<h1>Wrong username or password</h1>" + links},
      {{"-u", "qzr:vlox"}, "HTTP/1.1 202 OK\r\n", false,
       "<h1>Successfully authenticated</h1>" + links},
  };
  for (const Case& c : cases) {
    const CurlResult result = Curl(QStringList{"-i"} + c.credentials + QStringList{Url("/auth")});
    const std::string shown = c.credentials.join(' ').toStdString();
    EXPECT_TRUE(result.out.startsWith(c.status)) << shown << "\n" << result.out.toStdString();
    EXPECT_EQ(result.out.contains(challenge), c.challenged) << shown;
    EXPECT_TRUE(result.out.contains("Content-Length: " + QByteArray::number(c.body.size()) + "\r\n"));
    EXPECT_EQ(Body(result.out), c.body) << shown;
  }
}

// The fixture's server is replaced by one built with other credentials. TearDown stops the new
// one. Without "-i", curl's output starts with the body, and the default pair is refused.
TEST_F(WebServerLive, CredentialsAreSettings) {
  mServer->StopThread();
  mServer = std::make_unique<webserver>(0, mRoot, "alice", "s3cret");
  mServer->SetListenAddress(QHostAddress::LocalHost);
  mServer->StartThread();
  WaitUntil([&] { return mServer->ListeningPort() != 0; }, 10000);
  mPort = mServer->ListeningPort();
  EXPECT_TRUE(Curl({"-u", "alice:s3cret", Url("/auth")}).out.startsWith("<h1>Successfully"));
  EXPECT_TRUE(Curl({"-u", "qzr:vlox", Url("/auth")}).out.startsWith("<h1>Wrong"));
}

// A header that was not sent shows as an empty cell, and "-A" supplies the User-Agent line.
TEST_F(WebServerLive, HeaderDetails) {
  const CurlResult result =
      Curl({"-H", "Accept: <b>x</b>", "-H", "Accept-Language: de", "-A", "agent&1", Url("/header")});
  EXPECT_TRUE(result.out.startsWith("<table><tr><td>Accept:</td><td>&lt;b&gt;x&lt;/b&gt;</td></tr>"
                                    "<tr><td>Accept-Encoding:</td><td></td></tr>"
                                    "<tr><td>Accept-Language:</td><td>de</td></tr>"
                                    "<tr><td>User-Agent:</td><td>agent&amp;1</td></tr></table>"))
      << result.out.toStdString();
}

TEST_F(WebServerLive, CgiPathClosesWithoutAnswer) {
  const CurlResult result = Curl({"-i", Url("/cgi-bin/test.cgi")});
  EXPECT_EQ(result.exitCode, 52);  // empty reply from server
  EXPECT_TRUE(result.out.isEmpty());
}

// "--path-as-is" stops curl from removing "..", so the server sees it. Everything counts as
// outside and gets 404: a ".." even when it stays inside the root, its percent-encoded form, a
// link leading out, a FIFO and a directory. A link that stays inside the root is still served.
TEST_F(WebServerLive, NothingOutsideTheRootIsServed) {
  QFile secret(mTemp.path() + "/secret.txt");
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  ASSERT_TRUE(QFile::link(mTemp.path() + "/secret.txt", mRoot + "/link-out.txt"));
  ASSERT_TRUE(QFile::link(mRoot + "/index.html", mRoot + "/link-in.html"));
  ASSERT_TRUE(QDir().mkpath(mRoot + "/sub"));
  ASSERT_EQ(mkfifo((mRoot + "/pipe.txt").toLocal8Bit().constData(), 0600), 0);

  const std::pair<const char*, const char*> cases[] = {
      {"/../secret.txt", "404"},       {"/%2e%2e/secret.txt", "404"},
      {"/sub/../index.html", "404"},   {"/link-out.txt", "404"},
      {"/pipe.txt", "404"},            {"/sub", "404"},
      {"/link-in.html", "200"},        {"/index.html", "200"},
  };
  for (const auto& c : cases) {
    const CurlResult result = Curl({"--path-as-is", "-o", "/dev/null", "-w", "%{http_code}", Url(c.first)});
    EXPECT_EQ(result.out, c.second) << c.first;
  }
}

// The pieces arrive 50 ms apart, within the 100 ms quiet time, so they are buffered and answered
// once as one request.
TEST_F(WebServerLive, TrickledRequestIsOneRequest) {
  const QByteArray answer =
      RawExchange(mPort, {"GET /inde", "x.html HTTP/1", ".1\r\nAccept: */*\r\n", "\r\n"}, 50);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\n")) << answer.toStdString();
  EXPECT_EQ(answer.count("HTTP/1.1"), 1);
  EXPECT_TRUE(answer.endsWith("<html><body>index</body></html>\n"));
}

// The filler alone reaches kMaxRequestBytes, so the request is over the limit. It is closed
// without an answer, and the server goes on serving the next request.
TEST_F(WebServerLive, OversizedRequestIsClosedWithoutAnswer) {
  const QByteArray filler(webserver::kMaxRequestBytes, 'a');
  EXPECT_EQ(RawExchange(mPort, {"GET /index.html HTTP/1.1\r\nX-Fill: " + filler + "\r\n\r\n"}), "");
  EXPECT_TRUE(WaitNoConnections());
  EXPECT_EQ(Curl({"-o", "/dev/null", "-w", "%{http_code}", Url("/")}).out, "200");
}

TEST_F(WebServerLive, RequestTrickledPastItsTimeIsClosed) {
  // One byte every 80 ms never leaves the quiet time, but the request runs out of time.
  QList<QByteArray> parts;
  const QByteArray line = "GET /index.html?padding=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx HTTP/1.1\r\n\r\n";
  for (char c : line) parts.append(QByteArray(1, c));
  // Checks that the byte count times 80 ms outlasts kRequestTimeMs, so the time limit, not the end
  // of the line, decides the outcome.
  ASSERT_GT(parts.size() * 80, webserver::kRequestTimeMs);
  EXPECT_EQ(RawExchange(mPort, parts, 80), "");
}

// Connections that send nothing, and one that stops within its request line, are closed
// once their time from the accept is over: none is held for ever.
TEST_F(WebServerLive, SilentConnectionsAreClosedInTheirTime) {
  // The loop runs to kSilent inclusive, giving 21 connections. The last one sends part of a
  // request line, the others nothing.
  constexpr int kSilent = 20;
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  for (int i = 0; i <= kSilent; ++i) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->connectToHost("127.0.0.1", static_cast<quint16>(mPort));
    ASSERT_TRUE(sockets.back()->waitForConnected(5000));
  }
  sockets.back()->write("GET /index.h");
  sockets.back()->waitForBytesWritten(5000);
  QElapsedTimer since;
  since.start();
  WaitUntil([&] { return mServer->ConnectionCount() >= kSilent + 1; });
  ASSERT_EQ(mServer->ConnectionCount(), kSilent + 1);
  // One deadline, kRequestTimeMs plus 5 s of slack, is shared by all sockets.
  const QDeadlineTimer closedBy(webserver::kRequestTimeMs + 5000);
  for (auto& socket : sockets) {
    if (socket->state() == QAbstractSocket::ConnectedState) {
      // After the deadline passes remainingTime() is 0, so at least 1 ms is passed on.
      EXPECT_TRUE(socket->waitForDisconnected(static_cast<int>(qMax<qint64>(closedBy.remainingTime(), 1))));
    }
    EXPECT_EQ(socket->readAll(), "");
  }
  // The 500 ms of slack allows for the accepts, which start each connection's time, coming before
  // this timer started.
  EXPECT_GE(since.elapsed(), webserver::kRequestTimeMs - 500);
  EXPECT_TRUE(WaitNoConnections());
}

// The picture holds CRLF pairs, a NUL and a line that looks like a boundary, and its length is
// given so the NUL counts. The empty "Expect:" header keeps curl from waiting for a 100-continue
// reply.
TEST_F(WebServerLive, UploadedPictureLandsInTheUploadFile) {
  QByteArray picture("\xff\xd8\xff\xe0\r\n\r\njpeg\0data\n--not-a-boundary\r\n", 36);
  QFile file(mTemp.path() + "/p.jpg");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(picture);
  file.close();
  const CurlResult result = Curl({"-i", "-H", "Expect:", "-F",
                                  "filename=@" + mTemp.path() + "/p.jpg;type=image/jpeg",
                                  Url("/upload_file")});
  EXPECT_TRUE(result.out.startsWith("HTTP/1.1 202 OK\r\n")) << result.out.toStdString();
  QFile uploaded(mTemp.path() + "/picture.jpg");
  ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(uploaded.readAll(), picture);
}

// A connection in the middle of its request must not hold up StopThread. Afterwards, the thread
// has finished, no connection is kept and ListeningPort is back to 0.
TEST_F(WebServerLive, StopsWithConnectionsOpen) {
  QTcpSocket idle;
  idle.connectToHost("127.0.0.1", static_cast<quint16>(mPort));
  ASSERT_TRUE(idle.waitForConnected(5000));
  idle.write("GET / HT");  // an unfinished request, then silence
  idle.waitForBytesWritten(5000);
  WaitUntil([&] { return mServer->ConnectionCount() > 0; });
  mServer->StopThread();
  EXPECT_TRUE(mServer->isFinished());
  EXPECT_EQ(mServer->ConnectionCount(), 0);
  EXPECT_EQ(mServer->ListeningPort(), 0);
}

}  // namespace
