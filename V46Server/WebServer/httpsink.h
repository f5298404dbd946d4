#pragma once
// Where an answer goes: a connected socket in the server, a buffer in tests and fuzzing.
#include <QtGlobal>
#include <atomic>
#include <string>

class QTcpSocket;

class HttpSink {
 public:
  virtual ~HttpSink() = default;
  // Hands all bytes over and waits until they are written: the number of bytes, or -1.
  virtual qint64 Write(const char* bytes, qint64 length) = 0;
};

// Writes only while the socket is connected and waits at most 1000 ms for each write,
// in short slices that give up as soon as `running` is cleared.
class SocketSink : public HttpSink {
 public:
  SocketSink(QTcpSocket* socket, const std::atomic<bool>& running)
      : mSocket(socket), mRunning(running) {}
  qint64 Write(const char* bytes, qint64 length) override;

 private:
  QTcpSocket* mSocket;
  const std::atomic<bool>& mRunning;
};

// The write helpers of the answers: true (or the byte count) when everything was written.
bool SendLine(const char* text, HttpSink& out);
bool SendBytes(const std::string& bytes, HttpSink& out);
int WriteData(const char* buffer, int length, HttpSink& out);
