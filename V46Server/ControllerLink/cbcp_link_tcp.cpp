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
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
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

bool CBcp::WriteTcpFrame(const uint8_t* frame, int len) {
  const qint64 written = pTcpSocket->write(reinterpret_cast<const char*>(frame), len);
  TraceFrame("Bcp:%d TCP Sended %d bytes : %s", frame, len);
  if (written < len) {
    LOG_ERROR() << QString::asprintf("Error.  Bcp:%d TCP connect error.", static_cast<int>(m_SerialNumber));
    return false;
  }
  pTcpSocket->flush();  // usually all of it, without a wait
  QElapsedTimer timer;
  timer.start();
  while (pTcpSocket->bytesToWrite() > 0) {
    const int slice = NextSlice(timer.elapsed(), kTcpWriteMs);
    if (slice <= 0 || (!pTcpSocket->waitForBytesWritten(slice) && pTcpSocket->state() != QAbstractSocket::ConnectedState)) break;
  }
  if (pTcpSocket->bytesToWrite() > 0) {
    LOG_DEBUG() << " Tcp write error";
    return false;
  }
  return true;
}

// Reads until a whole frame that answers `cmd` is in; 0 with the frame in OutPacket.
int CBcp::ReadTcpReply(uint8_t cmd, uint8_t* OutPacket, int* pOutPacketLen) {
  tcpArray.clear();
  QElapsedTimer sincePiece;
  sincePiece.start();
  for (;;) {
    DropToStartSequence(tcpArray);
    if (tcpArray.size() >= kFrameHeaderSize && StartsFrame(tcpArray)) {
      const int frameLen = static_cast<uint8_t>(tcpArray[5]) + kFrameOverhead;
      if (tcpArray.size() >= frameLen) {
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(tcpArray.constData());
        if (!IsReplyToOtherCommand(frame, frameLen, cmd)) {
          std::copy(frame, frame + frameLen, OutPacket);
          *pOutPacketLen = frameLen;
          return 0;
        }
        tcpArray.remove(0, frameLen);  // a late answer to an earlier request
        continue;
      }
    }
    if (!pTcpSocket) {
      LOG_DEBUG() << " Tcpsocket   =    NULL";
      return 1;
    }
    if (pTcpSocket->bytesAvailable() == 0) {
      const int slice = NextSlice(sincePiece.elapsed(), kTcpReadMs);
      if (slice <= 0 || bTcpSocketError) return 1;
      if (!pTcpSocket->waitForReadyRead(slice) && pTcpSocket->state() != QAbstractSocket::ConnectedState) return 1;
      continue;
    }
    tcpArray.append(pTcpSocket->readAll());
    sincePiece.restart();
  }
}

int CBcp::TcpSendAndReceive(const void* Data, int DataLen, uint8_t* OutPacket, int* pOutPacketLen) {
  *pOutPacketLen = 0;
  int result = 1;
  if (bTcpSocketError) {
    bTcpSocketError = false;
    DeleteTcpSocket();
  }
  if (pTcpSocket || ConnectTcp(kTcpConnectMs)) {
    if (pTcpSocket->bytesAvailable() > 0) pTcpSocket->readAll();  // left over from an earlier exchange
    PACKET frame;
    int len = 0;
    CreatePacketForSendToTarsk(m_SerialNumber, Data, DataLen, frame, &len, 0);
    const uint8_t cmd = DataLen > 0 ? *static_cast<const uint8_t*>(Data) : 0;
    if (WriteTcpFrame(frame, len)) result = ReadTcpReply(cmd, OutPacket, pOutPacketLen);
  }
  CountExchange(result);
  return result;
}

int CBcp::ReadFromTcpSocket(uint8_t* buf, int len, int timeout) {
  if (!pTcpSocket) return -1;
  QElapsedTimer timer;
  timer.start();
  while (pTcpSocket->bytesAvailable() < len) {
    const int slice = NextSlice(timer.elapsed(), timeout);
    if (slice <= 0) return -1;
    if (!pTcpSocket->waitForReadyRead(slice) && pTcpSocket->state() != QAbstractSocket::ConnectedState) return -1;
  }
  return static_cast<int>(pTcpSocket->read(reinterpret_cast<char*>(buf), len));
}
