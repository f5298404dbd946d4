// Request parsing and routing without sockets: any bytes as one buffered request. Nothing
// outside the served root may be opened or sent, and nothing may crash or hang (a pipe
// lies under the root).
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "httprequest.h"
#include "httpsink.h"
#include "rwebserver.h"
#include "socketclient.h"
#include "webfiles.h"

namespace {

const char kSecret[] = "OUTSIDE-THE-ROOT-7f3a";

class CountingSink : public HttpSink {
 public:
  qint64 Write(const char* bytes, qint64 length) override {
    all.append(bytes, static_cast<int>(length));
    return length;
  }
  QByteArray all;
};

void WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(data);
}

// A root with files, a pipe and links, beside a file that must never be served.
struct Site {
  Site() {
    QLoggingCategory::setFilterRules("v46.web.debug=false");
    root = dir.path() + "/www";
    QDir().mkpath(root + "/sub");
    WriteFile(root + "/index.html", "<html>index</html>\n");
    WriteFile(root + "/sub/a.txt", "text");
    WriteFile(dir.path() + "/secret.txt", kSecret);
    QFile::link(dir.path() + "/secret.txt", root + "/out.txt");
    QFile::link(dir.path(), root + "/up");
    mkfifo((root + "/pipe.txt").toLocal8Bit().constData(), 0600);
    server = std::make_unique<webserver>(0, root);
    server->SetUploadFile(dir.path() + "/picture.jpg", 4096);
    realRoot = QFileInfo(root).canonicalFilePath().toStdString() + "/";
  }
  QTemporaryDir dir;
  QString root;
  std::string realRoot;
  std::unique_ptr<webserver> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Site site;
  if (size > static_cast<size_t>(webserver::kMaxRequestBytes)) return 0;
  const QByteArray request(reinterpret_cast<const char*>(data), static_cast<int>(size));

  SocketClient client;
  client.data = request;
  CountingSink sink;
  site.server->HandleRequest(client, sink);
  if (sink.all.contains(kSecret)) std::abort();

  // The file a request line leads to always lies under the root.
  SocketClient lineOnly;
  lineOnly.data = request;
  http_request parsed(&lineOnly);
  if (ParseRequestLine(lineOnly.GetLine(), parsed)) {
    const std::string file = ResolveServedPath(site.root.toStdString(), parsed.path_);
    if (!file.empty() && file.compare(0, site.realRoot.size(), site.realRoot) != 0) std::abort();
  }
  return 0;
}
