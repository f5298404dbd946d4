// Routes and answers driven without sockets: the request bytes go straight into a
// SocketClient and the answer into a recording sink.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "recordingsink.h"
#include "rwebserver.h"
#include "socketclient.h"
#include "webtext.h"

namespace {

// Each test gets a fresh temporary root and an upload target beside it, outside the served "www"
// directory. No thread is started, because HandleRequest is called directly.
class Routes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mTemp.isValid());
    mRoot = mTemp.path() + "/www";
    ASSERT_TRUE(QDir().mkpath(mRoot));
    mServer = std::make_unique<webserver>(0, mRoot);
    mServer->SetUploadFile(mTemp.path() + "/picture.jpg", webserver::kDefaultMaxUploadBytes);
  }

  void WriteFile(const QString& relPath, const QByteArray& data) {
    QFile file(mRoot + "/" + relPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }

  // The request is fed in whole, so the quiet time and the size and time limits play no part here.
  RecordingSink Handle(const QByteArray& request) {
    SocketClient client;
    client.data = request;
    RecordingSink sink;
    mServer->HandleRequest(client, sink);
    return sink;
  }

  QTemporaryDir mTemp;
  QString mRoot;
  std::unique_ptr<webserver> mServer;
};

// Returns what follows the first CRLF blank line. For answers whose lines end in LF only, this is
// empty.
QByteArray Body(const QByteArray& answer) {
  const int split = answer.indexOf("\r\n\r\n");
  return split < 0 ? QByteArray() : answer.mid(split + 4);
}

// Byte i holds i * 7 truncated to char, so the body has NULs and high bytes and must come out
// exact.
TEST_F(Routes, FileGoesOutInChunksOf1024) {
  QByteArray content(2500, 'x');
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFile("big.bin", content);
  const RecordingSink sink = Handle("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n");
  // The first four writes are the header lines. The body follows in pieces of at most 1024 bytes:
  // 1024 + 1024 + 452 = 2500.
  ASSERT_EQ(sink.sizes.size(), 7u);
  EXPECT_EQ(std::vector<qint64>(sink.sizes.begin() + 4, sink.sizes.end()),
            (std::vector<qint64>{1024, 1024, 452}));
  EXPECT_EQ(sink.all, "HTTP/1.1 200 OK\nServer: \"SERVERNAME\"\nContent-Length: 2500\n"
                      "Content-Type: application/octet-stream\n\n" + content);
}

// Unlike file answers, generic answers use CRLF line ends and a Date line. The Content-Length of
// 49 is 18 for the heading, 10 for "Path is : ", 4 + 13 + 4 for the path between its entities.
TEST_F(Routes, GenericAnswerLines) {
  const QByteArray answer = Handle("GET /nothing-here HTTP/1.1\r\n\r\n").all;
  const QRegularExpression form(
      "^HTTP/1\\.1 404 Not Found\r\n"
      "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d \\d{4} GMT\r\n"
      "Server: MarvoWebserver \\(Windows\\)\r\n"
      "Connection: close\r\n"
      "Content-Type: text/html; charset=ISO-8859-1\r\n"
      "Content-Length: 49\r\n\r\n"
      "<h1>Wrong URL</h1>Path is : &gt;/nothing-here&lt;$");
  EXPECT_TRUE(form.match(QString::fromUtf8(answer)).hasMatch()) << answer.toStdString();
  EXPECT_EQ(AscTimeUtc(1797256157), "Mon Dec 14 13:49:17 2026");
  EXPECT_EQ(AscTimeUtc(1772672523), "Thu Mar  5 01:02:03 2026");
}

// The echoed path and the header values are HTML-escaped. The header table lists its four fields
// in a fixed order, whatever order the request sent them in.
TEST_F(Routes, EchoedValuesAreEscaped) {
  EXPECT_EQ(Body(Handle("GET /<b>&x HTTP/1.1\r\n\r\n").all),
            "<h1>Wrong URL</h1>Path is : &gt;/&lt;b&gt;&amp;x&lt;");
  const QByteArray header =
      Body(Handle("GET /header HTTP/1.1\r\nAccept: <i>\r\nUser-Agent: a\"'b\r\n"
                  "Accept-Language: ru\r\nAccept-Encoding: gzip\r\n\r\n").all);
  EXPECT_TRUE(header.startsWith(
      "<table><tr><td>Accept:</td><td>&lt;i&gt;</td></tr>"
      "<tr><td>Accept-Encoding:</td><td>gzip</td></tr>"
      "<tr><td>Accept-Language:</td><td>ru</td></tr>"
      "<tr><td>User-Agent:</td><td>a&quot;&#39;b</td></tr></table><p><a href='/red'>"))
      << header.toStdString();
}

// The CGI path, request lines without a line end and empty input all produce no bytes at all.
// HandleRequest closes nothing, so the live server closes such a connection empty.
TEST_F(Routes, RequestsWithoutAnswer) {
  for (const char* request : {"GET /cgi-bin/x.cgi HTTP/1.1\r\n\r\n", "GET", "GET   ",
                              "GET / HTTP/1.1", ""}) {
    EXPECT_TRUE(Handle(request).all.isEmpty()) << request;
  }
}

// Builds a one-part multipart POST whose Content-Length is computed from the body it carries.
QByteArray UploadRequest(const QByteArray& part, const QByteArray& boundary = "XYZ") {
  const QByteArray body = "--" + boundary + "\r\n"
                          "Content-Disposition: form-data; name=\"filename\"; filename=\"p.jpg\"\r\n"
                          "Content-Type: image/jpeg\r\n\r\n" +
                          part + "\r\n--" + boundary + "--\r\n";
  return "POST /upload_file HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The part starts with CRLF and holds a blank line, a NUL and a lone LF. The stored file must
// equal it exactly, without the CRLF that precedes the closing boundary.
TEST_F(Routes, UploadKeepsThePartsBytes) {
  const QByteArray part("\r\n\xff\xd8 jpeg \r\n\r\n\0 bytes\n", 22);
  const RecordingSink sink = Handle(UploadRequest(part));
  EXPECT_TRUE(sink.all.startsWith("HTTP/1.1 202 OK\r\n"));
  EXPECT_EQ(Body(sink.all), " ");
  QFile file(mTemp.path() + "/picture.jpg");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), part);
}

// With a limit of 10 bytes, 11 are refused. Chopping 12 bytes removes the 11 of "\r\n--XYZ--\r\n"
// and the final "c", while the Content-Length still names the full size. Exactly 10 bytes are
// accepted, so the limit is inclusive.
TEST_F(Routes, UploadOverTheLimitOrUnfinishedWritesNothing) {
  mServer->SetUploadFile(mTemp.path() + "/picture.jpg", 10);
  Handle(UploadRequest(QByteArray(11, 'j')));
  EXPECT_FALSE(QFile::exists(mTemp.path() + "/picture.jpg"));
  QByteArray cut = UploadRequest("abc");
  cut.chop(12);  // the closing boundary is missing
  mServer->SetUploadFile(mTemp.path() + "/picture.jpg", webserver::kDefaultMaxUploadBytes);
  Handle(cut);
  EXPECT_FALSE(QFile::exists(mTemp.path() + "/picture.jpg"));
  Handle(UploadRequest(QByteArray(10, 'j')));
  EXPECT_TRUE(QFile::exists(mTemp.path() + "/picture.jpg"));
}

}  // namespace
