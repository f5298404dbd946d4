// UDP transport: one datagram out, the controller's datagram back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>
#include <cerrno>

#include "bytecasts.h"
#include "ServerDefines.h"
#include "cbcp.h"
#include "qslog.h"
#include "tarskframe.h"

namespace {
constexpr int kUdpWaitMs = 1000;
constexpr int kEarlyFailSleepMs = 50;
constexpr int kRenewAfterEarlyFails = 20;
constexpr int kRenewSleepMs = 1000;
constexpr long kErrNoReply = 3;
constexpr long kErrSend = 4;
}  // namespace

bool CBcp::CreateUdpSocket() {
  pSocket = new QUdpSocket(ChildParent());
  const bool bound = pSocket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
  LOG_DEBUG() << "UDP local address" << pSocket->localAddress().toString() << "port" << pSocket->localPort() << "bind" << bound
              << "state" << pSocket->state();
  connect(pSocket, &QUdpSocket::readyRead, this, &CBcp::readyReadUdp);
  if (bound) blockingsocket::MakeBlocking(static_cast<int>(pSocket->socketDescriptor()));
  mUdpReceiveTimeout.Reset();
  return bound;
}

void CBcp::RenewUdpSocket(int pauseMs) {
  delete pSocket;
  pSocket = nullptr;
  SleepWhileRunning(pauseMs);
  CreateUdpSocket();
  UdpErrorCnt = 0;
}

// Parsed again only when the core changed the address text.
const QHostAddress& CBcp::ControllerAddress() {
  if (mParsedAddressText != sIpAddress) {
    mParsedAddressText = sIpAddress;
    mParsedAddress = QHostAddress(QString::fromLatin1(sIpAddress));
  }
  return mParsedAddress;
}

// The exchange runs on the socket's descriptor (see blockingsocket.h): the polling thread
// runs no event loop, and one blocking recvfrom() per datagram costs less than Qt's waits
// and peeks around it.
namespace {
sockaddr_in ToSockaddr(const QHostAddress& address, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(address.toIPv4Address());
  return a;
}

// Any port of the controller's address: controllers and address translation answer from
// other ports than the one asked. The frame's own checks (serial number, echo, CRC) decide
// the rest.
bool FromControllerAddress(const sockaddr_in& from, const sockaddr_in& controller) {
  return from.sin_family == AF_INET && from.sin_addr.s_addr == controller.sin_addr.s_addr;
}
}  // namespace

void CBcp::DrainUdp(QUdpSocket* socket) {
  const int fd = static_cast<int>(socket->socketDescriptor());
  char buf[kPacketSize];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) >= 0 || errno == EINTR) {
  }
}

int CBcp::SendDataToTarsk(const void* Data, int DataLen, QUdpSocket* socket) {
  const QHostAddress& controller = ControllerAddress();
  if (!socket || controller.isNull() || controller.protocol() != QAbstractSocket::IPv4Protocol) return 1;
  PACKET frame;
  int len = 0;
  CreatePacketForSendToTarsk(m_SerialNumber, Data, DataLen, frame, &len, 0);
  const sockaddr_in to = ToSockaddr(controller, portBcp);
  ssize_t sent;
  do sent = ::sendto(static_cast<int>(socket->socketDescriptor()), frame, static_cast<size_t>(len), MSG_NOSIGNAL,
                     AsSockaddr(&to), sizeof(to));
  while (sent < 0 && errno == EINTR);
  if (sent != len) return 1;
  TraceFrame("Bcp:%d UDP Sended %d bytes : %s", frame, len);
  return 0;
}

// Takes the first datagram from the controller that is not a late answer to another
// command; 0 when one was taken, 1 when the wait ended without one.
int CBcp::WaitUdpReply(QUdpSocket* socket, const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen) {
  const int fd = static_cast<int>(socket->socketDescriptor());
  const sockaddr_in controller = ToSockaddr(ControllerAddress(), portBcp);
  QElapsedTimer timer;
  timer.start();
  bool loggedEarlyFail = false;
  for (;;) {
    const int slice = NextSlice(timer.elapsed(), kUdpWaitMs);
    if (slice <= 0) return 1;
    mUdpReceiveTimeout.Set(fd, slice);
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    const ssize_t n = ::recvfrom(fd, OutPacket, kPacketSize, 0, AsSockaddr(&from), &fromLen);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;  // nothing in this slice
    if (n < 0) {
      if (!loggedEarlyFail) {
        LOG_ERROR() << "UDP Time wait error " << timer.elapsed();
      }
      loggedEarlyFail = true;
      ++UdpErrorCnt;
      SleepWhileRunning(kEarlyFailSleepMs);
      continue;
    }
    UdpErrorCnt = 0;
    if (n == 0 || !FromControllerAddress(from, controller)) continue;
    PACKET assembled;
    int plen = 0;
    const int rc = AssembleNetworkReply(OutPacket, static_cast<int>(n), assembled, &plen);
    if (rc == 0 && expected.IsOtherRequestsReply(assembled, plen)) continue;  // a late answer to an earlier request
    *pOutPacketLen = static_cast<int>(n);
    TraceFrame("Bcp:%d UDP Received %d bytes : %s", OutPacket, *pOutPacketLen);
    // A datagram from the controller's address is no exchange by itself: an echo, noise, a
    // damaged or foreign frame fails it, as on a serial line.
    return rc;
  }
}

int CBcp::SAndR(QUdpSocket* socket, const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen) {
  *pOutPacketLen = 0;
  int result = 1;
  long errorCode = kErrNoReply;
  const int attempts = m_Connected ? 3 : 1;
  const ExpectedReply expected(InData, InDataLen);
  bool waitEnded = false;
  for (int a = 0; a < attempts && result == 1 && bRun; ++a) {
    DrainUdp(socket);
    if (SendDataToTarsk(InData, InDataLen, socket) != 0) {
      errorCode = kErrSend;
      break;
    }
    result = WaitUdpReply(socket, expected, OutPacket, pOutPacketLen);
    waitEnded = waitEnded || result == 1;
  }
  // A late answer to an attempt of this exchange answers this request and may be taken by
  // its next attempt, but one that comes after the exchange (also after a datagram that was
  // no valid reply) would be read as the answer to a later request (nothing in a reply tells
  // which one it answers): a new socket, on a new local port, never receives it.
  if ((waitEnded || result != 0) && bRun) RenewUdpSocket(0);
  else if (result == 0 && UdpErrorCnt > kRenewAfterEarlyFails) RenewUdpSocket(kRenewSleepMs);
  if (result == 0) return 0;
  LOG_ERROR() << "Ошибка. Нет связи с БЦП. Udp connection  " << m_SerialNumber;
  emit sPostMessage(MES_LINK_ERROR, m_SerialNumber, errorCode, static_cast<long>(mId));
  return result;
}
