#pragma once
// The small HTTP/1.1 server of the server program: one thread with a TCP listener that
// answers each connection's single request with a sample page, a file below its root or
// the Basic authentication example, and then closes the connection.
#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <atomic>
#include <string>

#include "critsec.h"
#include "cthread.h"

class HttpSink;
class QTcpServer;
class QTcpSocket;
class SocketClient;
struct http_request;

class webserver : public CThread {
  Q_OBJECT
 public:
  static constexpr int kMaxRequestBytes = 64 * 1024;  // past this the connection is closed
  static constexpr int kRequestTimeMs = 5000;         // from the accept: a connection that sends nothing is closed too
  static constexpr int kQuietTimeMs = 100;            // silence after which it is processed
  static constexpr qint64 kDefaultMaxUploadBytes = 8 * 1024 * 1024;

  // `serverRoot`: the directory of the served files (see RootForConfigDir). The user
  // name and password are those of the authentication example at "/auth".
  webserver(int port, const QString& serverRoot, const QString& authUser = QStringLiteral("qzr"),
            const QString& authPassword = QStringLiteral("vlox"));
  ~webserver() override;

  // The served root for a configuration directory: its subdirectory "www", so that the
  // server's own files (Users.cfg among them) are never served.
  static QString RootForConfigDir(const QString& configDir);

  // Settings to make before StartThread: the listening address (default any IPv4
  // address), and the upload route's target file and size limit.
  void SetListenAddress(const QHostAddress& address) { mAddress = address; }
  void SetUploadFile(const QString& path, qint64 maxBytes);
  // The silence after which a request is processed (kQuietTimeMs unless a test shortens it).
  void SetQuietTime(int ms) { mQuietTimeMs = ms; }  // may be set while running

  // The port really listened on once run() has set up the listener (useful with port
  // 0); 0 before that, -1 when listening failed.
  int ListeningPort() const { return mListeningPort.load(); }
  int ConnectionCount();

  // Parses the request buffered in `client`, routes it and writes the answer to `out`
  // without closing anything: the socket-free half of ProcessRequest.
  void HandleRequest(SocketClient& client, HttpSink& out);

  // The routes: the body of the answer lands in answer_, or the route writes itself.
  void GetR(http_request& request, HttpSink& out);
  bool sendpage2(const std::string& filePath, HttpSink& out);
  const char* ProcessCgi(http_request& request);

 public slots:
  void incommingConnection();
  void process();

 protected:
  void run() override;

 private:
  // The socket slots, connected through lambdas that carry the socket: sender() is not
  // available to a direct connection into an object of another thread.
  void readyRead(QTcpSocket* socket);
  void stateChanged(QTcpSocket* socket, QAbstractSocket::SocketState socketState);
  void ProcessRequest(SocketClient* client);
  SocketClient* FindClient(QObject* socket);
  // Takes the client out of the list (once), closes and releases its socket.
  void ReleaseClient(SocketClient* client);
  void ReleaseAll();

  void RouteUpload(http_request& request);
  void RouteAuth(http_request& request);
  void RouteHeader(http_request& request);
  void RouteFile(http_request& request, HttpSink& out);
  void WriteGenericAnswer(const http_request& request, HttpSink& out);
  std::string LinkList() const;

  QString SERVERROOT;
  CCritSec mLock;  // guards socketsList
  int mPort;
  QTcpServer* server = nullptr;
  QList<SocketClient*> socketsList;

  QHostAddress mAddress{QHostAddress::AnyIPv4};
  std::atomic<int> mListeningPort{0};
  std::string mAuthUser;
  std::string mAuthPassword;
  QString mUploadPath{QStringLiteral("./upload/picture.jpg")};
  qint64 mMaxUploadBytes = kDefaultMaxUploadBytes;
  std::atomic<int> mQuietTimeMs{kQuietTimeMs};
};
