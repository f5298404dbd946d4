#pragma once
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "critsec.h"

// The bytes of a connection's frames that its socket has not taken yet, counted from the
// moment they are posted for it: what a connection does not read counts against its send
// cap, and the worker reads no further requests of a connection that is behind with its
// replies. Shared by the connection and the worker.
using UnsentBytes = std::shared_ptr<std::atomic<qint64>>;

// One queued outgoing frame of a connection.
struct TcpBuffer {
  char* buf = nullptr;  // owned
  int len = 0;
  int index = 0;        // bytes already written to the socket
  int written = 0;
  uint64_t eventSave = 0;  // a numbered event's frame: the ring save it came with; else 0
  ~TcpBuffer() { delete[] buf; }
};

// Bytes received from one connection on their way to the worker.
struct TcpPack {
  int id = 0;
  int len = 0;
  char* buf = nullptr;  // len bytes and a terminating 0 byte, owned
  QHostAddress peerAddr;
  UnsentBytes unsent;  // of the connection
  ~TcpPack() { delete[] buf; }
};

// One accepted client connection; lives in the TcpServer thread.
class TcpClient : public QObject {
  Q_OBJECT
 public:
  // While the kernel takes nothing, a piece this large waits in Qt's buffer, whose writing
  // tells when the kernel takes more; the rest stays in the queue, where it is counted.
  static constexpr int kWriteChunk = 4096;
  static constexpr qint64 kReadChunk = 65536;
  static constexpr qint64 kMaxQueuedBytes = 64LL << 20;
  static constexpr int kFramesPerWrite = 256;  // queued frames handed to the socket in one call
  // Bytes handed to the worker and not yet read by it past which the socket is left
  // unread. Once the worker has handled every complete frame of the connection, it tells
  // what it has read whenever that is kReadChunk bytes or more, so reading always resumes.
  static constexpr qint64 kUnreadPause = 2 * kReadChunk;

  TcpClient(QTcpSocket* s, unsigned id);
  ~TcpClient() override;

  // The messages for the worker go to `post`, called in this thread.
  using Poster = std::function<void(long mes, long w, long l, long id)>;
  void run(const Poster& post);
  int GetId() const { return mId; }
  void StopThread() { bRun = false; }
  // Queue a copy of the bytes and write; false when the queue would pass its cap (the
  // caller then closes the connection).
  bool PutToTcpQue(const char* data, int len);
  bool PutToTcpQueJsonBuffer(const char* text, int len);
  // Queues the array itself (new[]; the queue frees it, also when it is refused past the
  // cap) without writing yet: several frames then go out in one write. `eventSave`: see
  // TcpBuffer. `counted`: the bytes are in Unsent() already (counted when posted).
  bool Queue(char* data, int len, uint64_t eventSave = 0, bool counted = false);
  // Writes what is queued. While Qt's socket buffer is empty the queued frames go straight
  // to the socket, as many in one call as it takes; when it takes nothing, one piece of at
  // most kWriteChunk bytes goes through Qt's buffer, and bytesWritten brings the rest.
  void Flush();
  // True the first time after a Flush: the caller then keeps the connection for its next
  // round of flushes.
  bool MarkForFlush();
  TcpBuffer* GetFromTcpQue();
  void RemoveFromTcpQue();
  // Marks the connection ended; true the first time only.
  bool MarkClosed();
  bool IsClosed() const { return bClosed; }
  QTcpSocket* Socket() const { return socket; }
  // The worker has read `bytes` more of what this connection handed it.
  void BytesRead(qint64 bytes);
  const UnsentBytes& Unsent() const { return mUnsent; }
  // Bytes of numbered events' frames queued, and the ring save of the oldest (0: none).
  qint64 QueuedEventBytes() const { return mQueuedEventBytes; }
  uint64_t OldestQueuedEvent() const { return mQueuedEvents.empty() ? 0 : mQueuedEvents.front(); }
  // Since the socket last took bytes of this connection.
  qint64 MsSinceProgress() const { return mSinceProgress.elapsed(); }
  // The client server counts it among the reading connections that hold back the worker.
  bool mHoldsBack = false;
  bool mLoggedIn = false;  // a login on it succeeded
  qint64 MsSinceAccepted() const { return mSinceAccepted.elapsed(); }

  unsigned long mTimConnection = 0;

 signals:
  void sPostMessage(long mes, long w, long l, long id);

 public slots:
  void readyRead();
  void bytesWritten(qint64 bytes);

 private:
  void WriteHeadPiece(TcpBuffer* head);
  // One write of the queued frames straight to the socket; false when it took nothing.
  bool WriteDirect();
  // Takes `written` bytes off the front of the queue.
  void Consume(qint64 written);
  // Deletes the head of the queue, under mLock.
  void DropHead();

  bool bRunTransfer = false;
  QTcpSocket* socket;
  bool bRun = false;
  bool bClosed = false;
  bool mMarkedForFlush = false;
  int mId;
  QList<TcpBuffer*> pListTcp;
  qint64 mQueuedBytes = 0;
  qint64 mQueuedEventBytes = 0;
  std::deque<uint64_t> mQueuedEvents;  // ring saves of the queued event frames, oldest first
  UnsentBytes mUnsent = std::make_shared<std::atomic<qint64>>(0);
  QElapsedTimer mSinceProgress;
  QElapsedTimer mSinceAccepted;
  qint64 mUnread = 0;  // handed to the worker, not yet read by it
  CCritSec mLock;
};
