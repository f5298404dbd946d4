#include "tcpclient.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "ServerDefines.h"
#include "threadpayload.h"

namespace {

// Every connection lives in the one client thread, which reads them one at a time.
thread_local char tReadBuffer[TcpClient::kReadChunk];

}  // namespace

TcpClient::TcpClient(qintptr descriptor, unsigned id)
    : mFd(static_cast<int>(descriptor)), mId(static_cast<int>(id)) {
  ::fcntl(mFd, F_SETFL, ::fcntl(mFd, F_GETFL) | O_NONBLOCK);
  mReadable = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
  connect(mReadable, &QSocketNotifier::activated, this, &TcpClient::readyRead);
  mWritable = new QSocketNotifier(mFd, QSocketNotifier::Write, this);
  mWritable->setEnabled(false);  // only while queued bytes wait for the socket
  connect(mWritable, &QSocketNotifier::activated, this, &TcpClient::WriteReady);
  mSinceProgress.start();
  mSinceAccepted.start();
}

TcpClient::~TcpClient() {
  delete mReadable;  // no longer watched before the descriptor goes
  delete mWritable;
  ::close(mFd);
  DropAll();
}

int TcpClient::DropHead() {
  const TcpBuffer& b = pListTcp.front();
  const int len = b.len;
  mQueuedBytes -= len;
  if (b.eventSave) {
    mQueuedEventBytes -= len;
    mQueuedEvents.pop_front();
  }
  pListTcp.pop_front();
  return len;
}

void TcpClient::DropAll() {
  CAutoLock lock(&mLock);
  qint64 dropped = 0;
  while (!pListTcp.empty()) dropped += DropHead();
  *mUnsent -= dropped;
}

void TcpClient::run(const Poster& post) {
  bRun = true;
  connect(this, &TcpClient::sPostMessage, this, post, Qt::DirectConnection);
}

bool TcpClient::MarkClosed() {
  if (bClosed) return false;
  bClosed = true;
  return true;
}

void TcpClient::End(const char* why) {
  StopReading();
  mWritable->setEnabled(false);
  if (mEnded) return;
  mEnded = true;
  emit ended(why);
}

void TcpClient::StopReading() {
  mReadable->setEnabled(false);
}

// One read per call: a flood of one client reaches the worker in pieces of at most
// kReadChunk bytes, between which the other clients are read and written. While the worker
// is behind with this connection, its bytes stay in the kernel, so that the sender waits
// instead of the server gathering them faster than the worker reads them.
void TcpClient::readyRead() {
  if (mEof) return;
  if (!bClosed && mUnread >= kUnreadPause) return StopReading();  // BytesRead takes it up again
  ssize_t n;
  do {
    n = ::recv(mFd, tReadBuffer, sizeof tReadBuffer, 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) {
    mEof = true;
    return End("disconnected");
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) End("socket error");
    return;
  }
  if (bClosed) return;  // nothing more is taken from an ended connection
  auto pack = std::make_unique<TcpPack>();
  pack->id = mId;
  pack->len = static_cast<int>(n);
  pack->buf.reset(new char[static_cast<size_t>(n) + 1]);  // not zeroed: every byte is written
  std::memcpy(pack->buf.get(), tReadBuffer, static_cast<size_t>(n));
  pack->buf[n] = 0;
  pack->unsent = mUnsent;
  mUnread += n;
  if (mUnread >= kUnreadPause) StopReading();
  PostOwned<MES_CLIENT_DATA>(*this, std::move(pack), 11, mId);
}

void TcpClient::BytesRead(qint64 bytes) {
  mUnread = qMax<qint64>(0, mUnread - bytes);
  if (mUnread >= kUnreadPause || mEof || mEnded) return;
  mReadable->setEnabled(true);
  readyRead();  // what came meanwhile waits in the kernel
}

bool TcpClient::Queue(char* data, int len, uint64_t eventSave, bool counted) {
  TcpBuffer b;
  b.own.reset(data);
  b.buf = data;
  b.len = len;
  b.eventSave = eventSave;
  return Queue(std::move(b), counted);
}

bool TcpClient::Queue(SharedFrame frame, uint64_t eventSave, bool counted) {
  TcpBuffer b;
  b.buf = frame.Data();
  b.len = frame.Size();
  b.shared = std::move(frame);
  b.eventSave = eventSave;
  return Queue(std::move(b), counted);
}

// Without mLock: only this thread touches the queue (see the lock order in the design
// notes), and a lock per frame cost the client server a tenth of its time under a burst.
bool TcpClient::Queue(TcpBuffer&& b, bool counted) {
  const int len = b.len;
  const qint64 unsent = counted ? mUnsent->load() : mUnsent->fetch_add(len) + len;
  if (unsent > kMaxQueuedBytes) {
    *mUnsent -= len;
    return false;
  }
  mQueuedBytes += len;
  if (b.eventSave) {
    mQueuedEventBytes += len;
    mQueuedEvents.push_back(b.eventSave);
  }
  pListTcp.push_back(std::move(b));
  return true;
}

bool TcpClient::PutToTcpQue(const char* data, int len) {
  char* copy = new char[static_cast<size_t>(len)];
  std::memcpy(copy, data, static_cast<size_t>(len));
  if (!QueueReply(copy, len)) return false;
  Flush();
  return true;
}

bool TcpClient::PutToTcpQueJsonBuffer(const char* text, int len) {
  char* framed = new char[static_cast<size_t>(len) + 2];
  std::memcpy(framed, text, static_cast<size_t>(len));
  framed[len] = '\xF8';
  framed[len + 1] = '\xEF';
  if (!QueueReply(framed, len + 2)) return false;
  Flush();
  return true;
}

bool TcpClient::QueueReply(char* data, int len) {
  CAutoLock lock(&mLock);
  return Queue(data, len);
}

bool TcpClient::MarkForFlush() {
  if (mMarkedForFlush) return false;
  mMarkedForFlush = true;
  return true;
}

void TcpClient::Flush() {
  mMarkedForFlush = false;
  if (bClosed || mEnded) return DropAll();
  // Waiting for the socket already: its notifier brings the next write.
  if (mWritable->isEnabled()) return;
  WriteQueued();
}

void TcpClient::WriteQueued() {
  bool full = false;
  while (!pListTcp.empty() && !full) full = !WriteDirect();
  // Watched for room only while the socket is full: on across the writes of a slow peer.
  if (!mEnded) mWritable->setEnabled(full && !pListTcp.empty());
}

void TcpClient::WriteReady() {
  if (bClosed || mEnded) {
    mWritable->setEnabled(false);
    Flush();
  } else {
    WriteQueued();
  }
  emit wrote();
}

bool TcpClient::WriteDirect() {
  iovec parts[kFramesPerWrite];
  int count = 0;
  size_t offered = 0;
  {
    CAutoLock lock(&mLock);
    for (const TcpBuffer& b : pListTcp) {
      if (count == kFramesPerWrite) break;
      // iovec's base is not const, but sendmsg only reads the bytes.
      parts[count++] = {const_cast<char*>(b.buf) + b.index, static_cast<size_t>(b.len - b.index)};
      offered += parts[count - 1].iov_len;
    }
  }
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<size_t>(count);
  ssize_t written;
  do {
    written = ::sendmsg(mFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) End("socket error");
  if (written <= 0) return NoteFull();
  mSinceProgress.start();
  Consume(written);
  if (static_cast<size_t>(written) < offered) return NoteFull();  // a stream socket takes less only when full
  mSocketFull = false;
  return true;
}

bool TcpClient::NoteFull() {
  if (!mSocketFull) LookAtKernelQueue();  // from here on the peer's reading is what moves it
  mSocketFull = true;
  return false;
}

void TcpClient::LookAtKernelQueue() {
  int unsent = 0;
  if (::ioctl(mFd, SIOCOUTQ, &unsent) != 0) return;
  if (unsent < mKernelUnsent) mSinceProgress.start();
  mKernelUnsent = unsent;
}

// While the socket took all it was offered, the peer is not what the connection waits for:
// the kernel is asked only once it was full or when the last write is older than `ms`.
bool TcpClient::ProgressWithin(qint64 ms) {
  if (mSocketFull || mSinceProgress.elapsed() >= ms) LookAtKernelQueue();
  return mSinceProgress.elapsed() < ms;
}

void TcpClient::Consume(qint64 written) {
  CAutoLock lock(&mLock);
  qint64 taken = 0;
  while (written > 0 && !pListTcp.empty()) {
    TcpBuffer& b = pListTcp.front();
    const int take = static_cast<int>(qMin<qint64>(written, b.len - b.index));
    b.index += take;
    written -= take;
    if (b.index < b.len) break;
    taken += DropHead();
  }
  *mUnsent -= taken;
}
