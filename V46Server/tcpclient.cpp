#include "tcpclient.h"

#include <QDebug>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

#include "ServerDefines.h"

TcpClient::TcpClient(QTcpSocket* s, unsigned id) : socket(s), mId(static_cast<int>(id)) {
  // The socket takes at most this much from the network per read: a flood of one client
  // then reaches the worker in small pieces, whose memory is used again, between which
  // the other clients are read and written.
  socket->setReadBufferSize(kReadChunk);
  mSinceProgress.start();
  mSinceAccepted.start();
  qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
  qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
}

TcpClient::~TcpClient() {
  CAutoLock lock(&mLock);
  while (!pListTcp.isEmpty()) DropHead();
}

void TcpClient::DropHead() {
  TcpBuffer* b = pListTcp.takeFirst();
  mQueuedBytes -= b->len;
  *mUnsent -= b->len;
  if (b->eventSave) {
    mQueuedEventBytes -= b->len;
    mQueuedEvents.pop_front();
  }
  delete b;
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

// While the worker is behind with this connection, its bytes stay in the socket and the
// kernel, so that the sender waits instead of the server gathering them faster than the
// worker reads them, and the other clients' bytes reach the worker after few of these.
void TcpClient::readyRead() {
  if (bClosed) {  // nothing more is taken from an ended connection
    socket->readAll();
    return;
  }
  if (mUnread >= kUnreadPause) return;  // BytesRead takes up reading again
  const qint64 available = socket->bytesAvailable();
  if (available <= 0) return;
  // Straight from the socket's buffer into the message for the worker: one copy.
  char* bytes = new char[static_cast<size_t>(available) + 1];
  const qint64 n = socket->read(bytes, available);
  if (n <= 0) {
    delete[] bytes;
    return;
  }
  bytes[n] = 0;
  auto* pack = new TcpPack;
  pack->id = mId;
  pack->len = static_cast<int>(n);
  pack->buf = bytes;
  pack->peerAddr = socket->peerAddress();
  pack->unsent = mUnsent;
  mUnread += n;
  emit sPostMessage(MES_CLIENT_DATA, reinterpret_cast<long>(pack), 11, mId);
}

void TcpClient::BytesRead(qint64 bytes) {
  mUnread = qMax<qint64>(0, mUnread - bytes);
  if (mUnread < kUnreadPause) readyRead();  // the socket has kept what came meanwhile
}

void TcpClient::WriteHeadPiece(TcpBuffer* head) {
  const int n = qMin(head->len - head->index, kWriteChunk);
  const qint64 w = socket->write(head->buf + head->index, n);
  if (w > 0) head->index += static_cast<int>(w);
}

bool TcpClient::Queue(char* data, int len, uint64_t eventSave, bool counted) {
  CAutoLock lock(&mLock);
  if (!counted) *mUnsent += len;
  if (*mUnsent > kMaxQueuedBytes) {
    *mUnsent -= len;
    delete[] data;
    return false;
  }
  auto* b = new TcpBuffer;
  b->buf = data;
  b->len = len;
  b->eventSave = eventSave;
  pListTcp.append(b);
  mQueuedBytes += len;
  if (eventSave) {
    mQueuedEventBytes += len;
    mQueuedEvents.push_back(eventSave);
  }
  return true;
}

bool TcpClient::PutToTcpQue(const char* data, int len) {
  char* copy = new char[static_cast<size_t>(len)];
  std::memcpy(copy, data, static_cast<size_t>(len));
  if (!Queue(copy, len)) return false;
  Flush();
  return true;
}

bool TcpClient::PutToTcpQueJsonBuffer(const char* text, int len) {
  char* framed = new char[static_cast<size_t>(len) + 2];
  std::memcpy(framed, text, static_cast<size_t>(len));
  framed[len] = '\xF8';
  framed[len + 1] = '\xEF';
  if (!Queue(framed, len + 2)) return false;
  Flush();
  return true;
}

bool TcpClient::MarkForFlush() {
  if (mMarkedForFlush) return false;
  mMarkedForFlush = true;
  return true;
}

void TcpClient::Flush() {
  mMarkedForFlush = false;
  for (;;) {
    TcpBuffer* head = GetFromTcpQue();
    if (!head) return;
    if (bClosed || head->index >= head->len) {
      RemoveFromTcpQue();
      continue;
    }
    // Bytes in Qt's buffer go first: bytesWritten comes once they are written.
    if (socket->bytesToWrite() > 0) return;
    if (WriteDirect()) continue;
    CAutoLock lock(&mLock);
    bRunTransfer = true;
    WriteHeadPiece(head);
    return;
  }
}

bool TcpClient::WriteDirect() {
  const qintptr fd = socket->socketDescriptor();
  if (fd < 0) return false;
  iovec parts[kFramesPerWrite];
  int count = 0;
  {
    CAutoLock lock(&mLock);
    for (TcpBuffer* b : pListTcp) {
      if (count == kFramesPerWrite) break;
      parts[count++] = {b->buf + b->index, static_cast<size_t>(b->len - b->index)};
    }
  }
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<size_t>(count);
  ssize_t written;
  do {
    written = ::sendmsg(static_cast<int>(fd), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (written < 0 && errno == EINTR);
  // Full or failed: the rest goes through Qt's buffer, which waits for the socket and
  // reports a broken connection.
  if (written <= 0) return false;
  mSinceProgress.start();
  Consume(written);
  return true;
}

void TcpClient::Consume(qint64 written) {
  CAutoLock lock(&mLock);
  while (written > 0 && !pListTcp.isEmpty()) {
    TcpBuffer* b = pListTcp.first();
    const int take = static_cast<int>(qMin<qint64>(written, b->len - b->index));
    b->index += take;
    written -= take;
    if (b->index < b->len) return;
    DropHead();
  }
}

TcpBuffer* TcpClient::GetFromTcpQue() {
  CAutoLock lock(&mLock);
  if (pListTcp.isEmpty()) {
    bRunTransfer = false;
    return nullptr;
  }
  return pListTcp.first();
}

void TcpClient::RemoveFromTcpQue() {
  CAutoLock lock(&mLock);
  if (!pListTcp.isEmpty()) DropHead();
}

void TcpClient::bytesWritten(qint64 bytes) {
  if (bytes > 0) mSinceProgress.start();
  Flush();
}
