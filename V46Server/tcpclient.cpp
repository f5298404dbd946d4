#include "tcpclient.h"

#include <QDebug>
#include <cstring>

#include "ServerDefines.h"

TcpClient::TcpClient(QTcpSocket* s, QObject* main, unsigned id)
    : socket(s), mId(static_cast<int>(id)), pMainThread(main) {
  // The socket takes at most this much from the network per read: a flood of one client
  // then reaches the worker in small pieces, whose memory is used again, between which
  // the other clients are read and written.
  socket->setReadBufferSize(kReadChunk);
  qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
  qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
}

TcpClient::~TcpClient() {
  CAutoLock lock(&mLock);
  qDeleteAll(pListTcp);
  pListTcp.clear();
}

void TcpClient::run() {
  bRun = true;
  connect(this, SIGNAL(sPostMessage(long, long, long, long)), pMainThread,
          SLOT(ResiveMessage(long, long, long, long)), Qt::QueuedConnection);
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
  if (mUnread >= kUnreadPause) return;  // BytesRead takes up reading again
  const QByteArray bytes = socket->readAll();
  if (bytes.isEmpty() || bClosed) return;  // nothing more is taken from an ended connection
  auto* pack = new TcpPack;
  pack->id = mId;
  pack->len = bytes.size();
  pack->buf = new char[static_cast<size_t>(bytes.size()) + 1];
  std::memcpy(pack->buf, bytes.constData(), static_cast<size_t>(bytes.size()));
  pack->buf[bytes.size()] = 0;
  pack->peerAddr = socket->peerAddress();
  mUnread += bytes.size();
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

bool TcpClient::PutToTcpQue(const char* data, int len) {
  {
    CAutoLock lock(&mLock);
    if (mQueuedBytes + len > kMaxQueuedBytes) return false;
    auto* b = new TcpBuffer;
    b->buf = new char[static_cast<size_t>(len)];
    std::memcpy(b->buf, data, static_cast<size_t>(len));
    b->len = len;
    pListTcp.append(b);
    mQueuedBytes += len;
  }
  Pump();
  return true;
}

// Hands queued frames to the socket in pieces of at most 32768 bytes while it holds at
// most 131072 bytes not yet written; the socket's bytesWritten brings the rest. Several
// small frames may go in one turn, so that many subscribers are served without a round
// trip of the event loop per frame.
void TcpClient::Pump() {
  for (;;) {
    TcpBuffer* head = GetFromTcpQue();
    if (!head) return;
    if (bClosed) {
      RemoveFromTcpQue();
      continue;
    }
    if (head->index >= head->len) {
      RemoveFromTcpQue();
      continue;
    }
    if (socket->bytesToWrite() > kSocketPause) {
      qDebug() << "Tcp writer Buffer is full";  // the next bytesWritten tries again
      return;
    }
    CAutoLock lock(&mLock);
    bRunTransfer = true;
    WriteHeadPiece(head);
    if (head->index < head->len) return;  // a big frame: its next piece after bytesWritten
  }
}

bool TcpClient::PutToTcpQueJsonBuffer(const char* text, int len) {
  QByteArray framed(text, len);
  framed.append("\xF8\xEF", 2);
  return PutToTcpQue(framed.constData(), framed.size());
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
  if (pListTcp.isEmpty()) return;
  TcpBuffer* b = pListTcp.takeFirst();
  mQueuedBytes -= b->len;
  delete b;
}

void TcpClient::bytesWritten(qint64) { Pump(); }
