#pragma once
// One connection of the web server: its socket and the bytes received so far.
#include <QByteArray>
#include <QElapsedTimer>
#include <atomic>
#include <string>

class QTcpSocket;
class QTimer;

class SocketClient {
 public:
  SocketClient();
  ~SocketClient();
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  // Takes the next complete line (up to and including its LF) out of `data`, as UTF-8
  // up to a NUL byte, and drops the CR and LF bytes that follow it. Without a complete
  // line: an empty line, `data` unchanged.
  std::string GetLine();

  int id;
  QTcpSocket* socket = nullptr;
  QByteArray data;
  QElapsedTimer sinceAccept;        // the request must be in within its time from the accept
  QTimer* quietTimer = nullptr;     // the request is processed when this runs out
  QTimer* deadlineTimer = nullptr;  // the connection is closed when this runs out first

 private:
  static std::atomic<int> mId0;  // process-wide connection counter
};
