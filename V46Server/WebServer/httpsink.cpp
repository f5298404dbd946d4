/*
 * Sends answer bytes through a connected socket and then waits for them to drain. The wait is
 * bounded by a deadline and by the shared run flag. The helpers report success only when the whole
 * requested length was written.
 */
#include "httpsink.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <cstring>

namespace {
constexpr int kWriteWaitMs = 1000;
constexpr int kWaitSliceMs = 50;
}  // namespace

qint64 SocketSink::Write(const char* bytes, qint64 length) {
  if (mSocket->state() != QAbstractSocket::ConnectedState) return -1;
  const qint64 handed = mSocket->write(bytes, length);
  // A partial hand-over is reported as failure, just like a lost connection.
  if (handed != length) return -1;
  QDeadlineTimer deadline(kWriteWaitMs);
  while (mSocket->bytesToWrite() > 0) {
    if (!mRunning || deadline.hasExpired() ||
        mSocket->state() != QAbstractSocket::ConnectedState) {
      return -1;
    }
    // Each wait lasts at most 50 ms, so the run flag and the connection state are checked again
    // often. The last slice never goes past the deadline.
    mSocket->waitForBytesWritten(static_cast<int>(qMin<qint64>(kWaitSliceMs, deadline.remainingTime())));
  }
  return handed;
}

bool SendLine(const char* text, HttpSink& out) {
  const qint64 length = static_cast<qint64>(std::strlen(text));
  return out.Write(text, length) == length;
}

bool SendBytes(const std::string& bytes, HttpSink& out) {
  const qint64 length = static_cast<qint64>(bytes.size());
  return out.Write(bytes.data(), length) == length;
}

int WriteData(const char* buffer, int length, HttpSink& out) {
  return static_cast<int>(out.Write(buffer, length));
}
