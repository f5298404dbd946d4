// The answering half of the web server: routes, the generic answer and the file answer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "filereplace.h"
#include "httprequest.h"
#include "httpsink.h"
#include "mimetypes.h"
#include "qtutils.h"
#include "rwebserver.h"
#include "socketclient.h"
#include "webfiles.h"
#include "webtext.h"

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

namespace {

constexpr int kFileChunk = 1024;
const char kRealm[] = "Private Stuff";

// Owns a file descriptor for the length of one file answer.
class FileHandle {
 public:
  explicit FileHandle(int fd) : mFd(fd) {}
  ~FileHandle() {
    if (mFd >= 0) ::close(mFd);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return mFd; }

 private:
  int mFd;
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Writes the whole chunk, continuing after partial writes. False when a write fails.
bool WriteChunk(const char* chunk, int count, HttpSink& out) {
  while (count > 0) {
    const int written = WriteData(chunk, count, out);
    if (written <= 0) return false;
    chunk += written;
    count -= written;
  }
  return true;
}

// Takes raw lines out of `data` up to and including the first that begins with `prefix`.
bool SkipRawLinesUntil(QByteArray& data, const char* prefix) {
  for (int lf = data.indexOf('\n'); lf >= 0; lf = data.indexOf('\n')) {
    const bool found = data.startsWith(prefix);
    data.remove(0, lf + 1);
    if (found) return true;
  }
  return false;
}

}  // namespace

void webserver::GetR(http_request& request, HttpSink& out) {
  const std::string& path = request.path_;
  if (path == "T /upload_file") {
    RouteUpload(request);
  } else if (path.compare(0, 8, "/cgi-bin") == 0) {
    if (const char* text = ProcessCgi(request)) SendLine(text, out);
  } else if (path == "/auth") {
    RouteAuth(request);
  } else if (path == "/header") {
    RouteHeader(request);
  } else {
    RouteFile(request, out);
  }
}

const char* webserver::ProcessCgi(http_request& /*request*/) { return nullptr; }

std::string webserver::LinkList() const {
  return "<p><a href='/red'>red</a> <br><a href='/blue'>blue</a> <br><a href='/form'>form</a> "
         "<br><a href='/auth'>authentication example</a> [use <b>" +
         HtmlEscape(mAuthUser) +
         "</b> as username"
         "<br><a href='/header'>show some HTTP header details</a> ";
}

void webserver::RouteAuth(http_request& request) {
  if (!request.authentication_given_) {
    request.auth_realm_ = kRealm;
    return;
  }
  // Both comparisons always run, so the time does not tell which of the two was wrong.
  const bool userOk = ConstantTimeEquals(request.username_, mAuthUser);
  const bool passwordOk = ConstantTimeEquals(request.password_, mAuthPassword);
  if (userOk && passwordOk) {
    request.answer_ = "<h1>Successfully authenticated</h1>" + LinkList();
  } else {
    request.answer_ = "<h1>Wrong username or password</h1>" + LinkList();
    request.auth_realm_ = kRealm;
  }
}

void webserver::RouteHeader(http_request& request) {
  const std::pair<const char*, const std::string*> rows[] = {
      {"Accept", &request.accept_},
      {"Accept-Encoding", &request.accept_encoding_},
      {"Accept-Language", &request.accept_language_},
      {"User-Agent", &request.user_agent_},
  };
  std::string body = "<table>";
  for (const auto& row : rows) {
    body += std::string("<tr><td>") + row.first + ":</td><td>" + HtmlEscape(*row.second) +
            "</td></tr>";
  }
  request.answer_ = body + "</table>" + LinkList();
}

void webserver::RouteFile(http_request& request, HttpSink& out) {
  const std::string file = ResolveServedPath(SERVERROOT.toStdString(), request.path_);
  if (!file.empty()) {
    sendpage2(file, out);
    return;
  }
  request.status_ = "404 Not Found";
  request.answer_ = "<h1>Wrong URL</h1>Path is : &gt;" + HtmlEscape(request.path_) + "&lt;";
}

// A multipart POST to /upload_file: the part of the form field "filename" that holds an
// image/jpeg goes to the upload file, through a temporary file and a rename.
void webserver::RouteUpload(http_request& request) {
  request.answer_ = " ";
  SocketClient& client = *request.s_;
  for (std::string line = client.GetLine();; line = client.GetLine()) {
    if (line.empty()) return;
    if (StartsWith(line, "Content-Disposition: form-data") &&
        line.find("name=\"filename\"; filename=") != std::string::npos) {
      break;
    }
  }
  // Raw from here: the part's bytes must come out as they were sent.
  QByteArray& data = client.data;
  if (!SkipRawLinesUntil(data, "Content-Type: image/jpeg")) return;
  if (data.startsWith("\r\n")) {
    data.remove(0, 2);
  } else if (data.startsWith("\n")) {
    data.remove(0, 1);
  }
  const int end = request.boundary_.empty() ? -1 : data.lastIndexOf(request.boundary_.c_str());
  if (end < 0) {
    qCDebug(lcWeb) << "upload without its closing boundary, nothing written";
    return;
  }
  QByteArray part = data.left(end);
  if (part.endsWith("--")) part.chop(2);
  if (part.endsWith("\r\n")) {
    part.chop(2);
  } else if (part.endsWith("\n")) {
    part.chop(1);
  }
  if (part.size() > mMaxUploadBytes) {
    qCDebug(lcWeb) << "upload of" << part.size() << "bytes refused, the limit is" << mMaxUploadBytes;
    return;
  }
  WriteFileAtomic(mUploadPath, part);  // logs a failure itself
}

void webserver::WriteGenericAnswer(const http_request& request, HttpSink& out) {
  std::string head;
  if (request.auth_realm_.empty()) {
    head = "HTTP/1.1 " + request.status_ + "\r\n";
  } else {
    head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic Realm=\"" + request.auth_realm_ +
           "\"\r\n";
  }
  const std::string lines[] = {
      head,
      "Date: " + AscTimeUtc(std::time(nullptr)) + " GMT\r\n",
      "Server: MarvoWebserver (Windows)\r\n",
      "Connection: close\r\n",
      "Content-Type: text/html; charset=ISO-8859-1\r\n",
      "Content-Length: " + std::to_string(request.answer_.size()) + "\r\n",
      "\r\n",
  };
  // A piece that fails does not stop the following ones.
  for (const std::string& line : lines) SendLine(line.c_str(), out);
  SendBytes(request.answer_, out);
}

bool webserver::sendpage2(const std::string& filePath, HttpSink& out) {
  // Non-blocking open and a type check on the opened file: a pipe put in place of the
  // file after the path was checked must not block the thread.
  FileHandle file(::open(filePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat info;
  if (file.fd() < 0 || fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const off_t size = lseek(file.fd(), 0, SEEK_END);
  if (size < 0 || lseek(file.fd(), 0, SEEK_SET) != 0) return false;

  const std::string head = "HTTP/1.1 200 OK\n";
  const std::string server = "Server: \"SERVERNAME\"\n";
  const std::string length = "Content-Length: " + std::to_string(size) + "\n";
  const std::string type = "Content-Type: " + getmimetype(filePath) + "\n\n";
  for (const std::string* line : {&head, &server, &length, &type}) {
    if (!SendLine(line->c_str(), out)) return false;
  }
  char chunk[kFileChunk];
  off_t left = size;  // exactly the announced length, also when the file grows meanwhile
  while (left > 0) {
    const ssize_t got = ::read(file.fd(), chunk, static_cast<size_t>(std::min<off_t>(left, kFileChunk)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!WriteChunk(chunk, static_cast<int>(got), out)) return false;
    left -= got;
  }
  return true;
}
