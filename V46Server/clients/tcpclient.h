#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <QElapsedTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "critsec.h"
#include "sharedframe.h"

// The bytes of a connection's frames that its socket has not taken yet, counted from the
// moment they are posted for it: what a connection does not read counts against its send
// cap, and the worker reads no further requests of a connection that is behind with its
// replies. Shared by the connection and the worker.
using UnsentBytes = std::shared_ptr<std::atomic<qint64>>;

// One queued outgoing frame of a connection: bytes of its own (a reply), or a frame that
// other connections' queues hold too (an event, a state). Held by value in the queue: no
// allocation per frame.
struct TcpBuffer {
  std::unique_ptr<char[]> own;  // null for a shared frame
  SharedFrame shared;
  const char* buf = nullptr;  // the frame's bytes: `own` or those of `shared`
  int len = 0;
  int index = 0;        // bytes already written to the socket
  uint64_t eventSave = 0;  // a numbered event's frame: the ring save it came with; else 0
};

// Bytes received from one connection on their way to the worker; moved, never copied.
struct TcpPack {
  int id = 0;
  int len = 0;
  std::unique_ptr<char[]> buf;  // len bytes and a terminating 0 byte
  UnsentBytes unsent;  // of the connection
};

// One accepted client connection; lives in the TcpServer thread. It reads and writes its
// descriptor itself: one read per ready socket straight into the bytes for the worker, and
// the queued frames in one write, without a socket layer's buffers in between.
class TcpClient : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kReadChunk = 65536;
  static constexpr qint64 kMaxQueuedBytes = 64LL << 20;
  static constexpr int kFramesPerWrite = 256;  // queued frames handed to the socket in one call
  // Bytes handed to the worker and not yet read by it past which the socket is left
  // unread. Once the worker has handled every complete frame of the connection, it tells
  // what it has read whenever that is kReadChunk bytes or more, so reading always resumes.
  static constexpr qint64 kUnreadPause = 2 * kReadChunk;

  // Takes over the accepted descriptor, which it closes.
  TcpClient(qintptr descriptor, unsigned id);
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
  // The same for a reference to a shared frame.
  bool Queue(SharedFrame frame, uint64_t eventSave = 0, bool counted = false);
  // Writes what is queued, as many frames in one call as the socket takes; what it does
  // not take waits in the queue until the socket can take more.
  void Flush();
  // True the first time after a Flush: the caller then keeps the connection for its next
  // round of flushes.
  bool MarkForFlush();
  // Marks the connection ended; true the first time only.
  bool MarkClosed();
  bool IsClosed() const { return bClosed; }
  // The worker has read `bytes` more of what this connection handed it.
  void BytesRead(qint64 bytes);
  const UnsentBytes& Unsent() const { return mUnsent; }
  // Bytes of numbered events' frames queued, and the ring save of the oldest (0: none).
  qint64 QueuedEventBytes() const { return mQueuedEventBytes; }
  uint64_t OldestQueuedEvent() const { return mQueuedEvents.empty() ? 0 : mQueuedEvents.front(); }
  // Whether the socket took bytes of this connection, or the peer took bytes the socket
  // held, within the last `ms`: a peer with a small receive window reads on while the
  // socket stays full.
  bool ProgressWithin(qint64 ms);
  // The client server counts it among the reading connections that hold back the worker.
  bool mHoldsBack = false;
  bool mLoggedIn = false;  // a login on it succeeded
  qint64 MsSinceAccepted() const { return mSinceAccepted.elapsed(); }

 signals:
  void sPostMessage(long mes, long w, long l, long id);
  // The peer closed the connection (after every byte it sent has been handed over) or the
  // socket failed; sent once.
  void ended(const char* why);
  // The socket took queued bytes that had waited for it.
  void wrote();

 public slots:
  void readyRead();

 private:
  void WriteReady();
  // Writes the queue until it is empty or the socket is full.
  void WriteQueued();
  // One write of the queued frames straight to the socket; false when it took less than
  // was offered (it is full) or nothing.
  bool WriteDirect();
  // A write found the socket full: false. The kernel's queue is looked at once here, so
  // that ProgressWithin sees the peer take any of it.
  bool NoteFull();
  void LookAtKernelQueue();
  // PutToTcpQue's queueing, under mLock.
  bool QueueReply(char* data, int len);
  // Takes `written` bytes off the front of the queue.
  void Consume(qint64 written);
  // Queues `b` (its bytes and length set); drops it when refused past the cap.
  bool Queue(TcpBuffer&& b, bool counted);
  // Takes the head off the queue; returns its length, which the caller takes off Unsent()
  // (once for all the frames of a write, not per frame).
  int DropHead();
  void DropAll();
  // Reading or writing found the connection over: nothing more is watched on it.
  void End(const char* why);
  void StopReading();

  const int mFd;
  QSocketNotifier* mReadable = nullptr;
  QSocketNotifier* mWritable = nullptr;
  bool bRun = false;
  bool bClosed = false;
  bool mEnded = false;
  bool mEof = false;  // the peer sent its last byte; nothing more to read
  bool mMarkedForFlush = false;
  int mId;
  std::deque<TcpBuffer> pListTcp;
  qint64 mQueuedBytes = 0;
  qint64 mQueuedEventBytes = 0;
  std::deque<uint64_t> mQueuedEvents;  // ring saves of the queued event frames, oldest first
  UnsentBytes mUnsent = std::make_shared<std::atomic<qint64>>(0);
  QElapsedTimer mSinceProgress;
  int mKernelUnsent = 0;  // what the socket held when last looked at
  bool mSocketFull = false;  // the last write took less than it was offered
  QElapsedTimer mSinceAccepted;
  qint64 mUnread = 0;  // handed to the worker, not yet read by it
  CCritSec mLock;
};
