// TCP transport: the frame on a kept connection, the reply read until it is complete.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <cerrno>

#include "blockingsocket.h"
#include "bytecasts.h"
#include "cbcp.h"
#include "qslog.h"
#include "tarskframe.h"

namespace {
constexpr int kTcpConnectMs = 2000;
constexpr int kTcpWriteMs = 1000;
constexpr int kTcpReadMs = 1000;  // from the request or from the previous piece of the reply

bool StartsFrame(const QByteArray& a) {
  return a.size() >= 2 && static_cast<uint8_t>(a[0]) == 0xB9 && static_cast<uint8_t>(a[1]) == 0x46;
}

// Drops bytes before the first 0xB9 0x46; a trailing 0xB9 is kept, it may start the next piece.
void DropToStartSequence(QByteArray& a) {
  int i = 0;
  while (i + 1 < a.size() && !(static_cast<uint8_t>(a[i]) == 0xB9 && static_cast<uint8_t>(a[i + 1]) == 0x46)) ++i;
  if (i + 1 >= a.size() && !(a.size() > 0 && static_cast<uint8_t>(a[a.size() - 1]) == 0xB9)) i = a.size();
  a.remove(0, i);
}
}  // namespace

// Connects without blocking longer than one slice at a time, so a stop is seen while the
// peer does not answer.
bool CBcp::ConnectTcp(int timeoutMs) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(portBcp));
  if (inet_pton(AF_INET, sIpAddress, &addr.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = ::connect(fd, AsSockaddr(&addr), sizeof(addr)) == 0;
  if (!connected && errno == EINPROGRESS) {
    QElapsedTimer timer;
    timer.start();
    for (int slice; !connected && (slice = NextSlice(timer.elapsed(), timeoutMs)) > 0;) {
      pollfd p{fd, POLLOUT, 0};
      const int rc = ::poll(&p, 1, slice);
      if (rc < 0 && errno != EINTR) break;
      if (rc <= 0) continue;
      int err = 0;
      socklen_t errLen = sizeof(err);
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0 || err != 0) break;
      connected = true;
    }
  }
  if (!connected) {
    ::close(fd);
    return false;
  }
  pTcpSocket = new QTcpSocket(ChildParent());
  connect(pTcpSocket, &QTcpSocket::readyRead, this, &CBcp::readyTcpRead);
  connect(pTcpSocket, &QTcpSocket::stateChanged, this, &CBcp::stateChanged);
  connect(pTcpSocket, &QTcpSocket::errorOccurred, this, &CBcp::displayError);
  if (!pTcpSocket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
    ::close(fd);
    DeleteTcpSocket();
    return false;
  }
  blockingsocket::MakeBlocking(fd);
  mTcpReceiveTimeout.Reset();
  bTcpMayHoldLateBytes = false;
  return true;
}

void CBcp::DeleteTcpSocket() {
  if (!pTcpSocket) return;
  pTcpSocket->disconnect(this);
  pTcpSocket->abort();
  delete pTcpSocket;
  pTcpSocket = nullptr;
}

// A socket error closes the link; a wait that only timed out is not one.
void CBcp::displayError(QAbstractSocket::SocketError socketError) {
  if (socketError == QAbstractSocket::SocketTimeoutError) return;
  if (sender() == pTcpSocket && pTcpSocket) {
    bTcpSocketError = true;
    SetConnected(0);
  }
}

// The exchange itself runs on the socket's descriptor (see blockingsocket.h): the polling
// thread runs no event loop, so QTcpSocket never reads or buffers on its own.
void CBcp::MarkTcpBroken() {
  bTcpSocketError = true;
  SetConnected(0);
}

bool CBcp::WriteTcpFrame(const uint8_t* frame, int len) {
  const int fd = static_cast<int>(pTcpSocket->socketDescriptor());
  TraceFrame("Bcp:%d TCP Sended %d bytes : %s", frame, len);
  QElapsedTimer timer;
  timer.start();
  for (int done = 0; done < len;) {
    const ssize_t n = ::send(fd, frame + done, static_cast<size_t>(len - done), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      LOG_ERROR() << QString::asprintf("Error.  Bcp:%d TCP connect error.", static_cast<int>(m_SerialNumber));
      MarkTcpBroken();
      return false;
    }
    const int slice = NextSlice(timer.elapsed(), kTcpWriteMs);
    pollfd p{fd, POLLOUT, 0};
    if (slice <= 0 || (::poll(&p, 1, slice) < 0 && errno != EINTR)) {
      LOG_DEBUG() << " Tcp write error";
      return false;
    }
  }
  return true;
}

// Waits at most `ms` for bytes and takes them; false when the connection ended (the link
// is then marked broken).
bool CBcp::ReceiveTcpPiece(int fd, int ms) {
  mTcpReceiveTimeout.Set(fd, ms);
  char buf[kPacketSize * 2];
  const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
  if (n > 0) {
    tcpArray.append(buf, static_cast<int>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;  // nothing in this slice
  MarkTcpBroken();
  return false;
}

// Reads until a whole frame that answers `cmd` is in; 0 with the frame in OutPacket.
int CBcp::ReadTcpReply(const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen) {
  tcpArray.clear();
  if (!pTcpSocket) {
    LOG_DEBUG() << " Tcpsocket   =    NULL";
    return 1;
  }
  const int fd = static_cast<int>(pTcpSocket->socketDescriptor());
  QElapsedTimer sincePiece;
  sincePiece.start();
  for (;;) {
    DropToStartSequence(tcpArray);
    if (tcpArray.size() >= kFrameHeaderSize && StartsFrame(tcpArray)) {
      const int frameLen = static_cast<uint8_t>(tcpArray[5]) + kFrameOverhead;
      if (tcpArray.size() >= frameLen) {
        const uint8_t* frame = AsUnsigned(tcpArray.constData());
        if (!expected.IsOtherRequestsReply(frame, frameLen)) {
          std::copy(frame, frame + frameLen, OutPacket);
          *pOutPacketLen = frameLen;
          if (tcpArray.size() > frameLen) bTcpMayHoldLateBytes = true;  // the rest may still be coming
          return 0;
        }
        tcpArray.remove(0, frameLen);  // a late answer to an earlier request
        continue;
      }
    }
    const int slice = NextSlice(sincePiece.elapsed(), kTcpReadMs);
    if (slice <= 0 || bTcpSocketError) {
      // The answer may still come, during a later exchange, and nothing in a reply tells
      // which request it answers: the stream is out of step, the next exchange starts a new
      // connection (a late answer to an event request would otherwise hand records over twice).
      DeleteTcpSocket();
      return 1;
    }
    const int before = tcpArray.size();
    if (!ReceiveTcpPiece(fd, slice)) return 1;
    if (tcpArray.size() > before) sincePiece.restart();
  }
}

// Drops what an earlier exchange left unread, so it cannot pass for this reply. On a stream
// with a single attempt per request such bytes only follow an exchange that received more
// than its frame (one that timed out dropped its connection).
void CBcp::DrainTcp() {
  if (!bTcpMayHoldLateBytes) return;
  bTcpMayHoldLateBytes = false;
  const int fd = static_cast<int>(pTcpSocket->socketDescriptor());
  char buf[kPacketSize * 2];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0 || (n < 0 && errno == EINTR)) {
  }
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) MarkTcpBroken();
}

int CBcp::TcpSendAndReceive(const void* Data, int DataLen, uint8_t* OutPacket, int* pOutPacketLen) {
  *pOutPacketLen = 0;
  int result = 1;
  if (pTcpSocket) DrainTcp();  // finding the connection closed renews it now
  if (bTcpSocketError) {
    bTcpSocketError = false;
    DeleteTcpSocket();
  }
  if (pTcpSocket || ConnectTcp(kTcpConnectMs)) {
    PACKET frame;
    int len = 0;
    CreatePacketForSendToTarsk(m_SerialNumber, Data, DataLen, frame, &len, 0);
    if (WriteTcpFrame(frame, len)) result = ReadTcpReply(ExpectedReply(Data, DataLen), OutPacket, pOutPacketLen);
  }
  if (result == 0) {
    // Only a valid frame of this controller makes an exchange. One that fails its checks may
    // also carry a wrong length, leaving the stream out of step: the next exchange starts a
    // new connection.
    PACKET checked;
    int checkedLen = 0;
    result = AssembleNetworkReply(OutPacket, *pOutPacketLen, checked, &checkedLen);
    if (result != 0) DeleteTcpSocket();
  }
  CountExchange(result);
  return result;
}

