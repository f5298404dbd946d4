// UDP transport: one datagram out, the controller's datagram back.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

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
  return bound;
}

void CBcp::RenewUdpSocket() {
  delete pSocket;
  pSocket = nullptr;
  SleepWhileRunning(kRenewSleepMs);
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

void CBcp::DrainUdp(QUdpSocket* socket) {
  while (socket->hasPendingDatagrams()) socket->receiveDatagram(0);
}

int CBcp::SendDataToTarsk(const void* Data, int DataLen, QUdpSocket* socket) {
  const QHostAddress& controller = ControllerAddress();
  if (!socket || controller.isNull()) return 1;
  PACKET frame;
  int len = 0;
  CreatePacketForSendToTarsk(m_SerialNumber, Data, DataLen, frame, &len, 0);
  const qint64 sent = socket->writeDatagram(reinterpret_cast<const char*>(frame), len, controller, static_cast<quint16>(portBcp));
  if (sent != len) return 1;
  TraceFrame("Bcp:%d UDP Sended %d bytes : %s", frame, len);
  return 0;
}

// Takes the first datagram from the controller that is not a late answer to another
// command; 0 when one was taken, 1 when the wait ended without one.
int CBcp::WaitUdpReply(QUdpSocket* socket, uint8_t cmd, uint8_t* OutPacket, int* pOutPacketLen) {
  const QHostAddress& controller = ControllerAddress();
  QElapsedTimer timer;
  timer.start();
  bool loggedEarlyFail = false;
  for (;;) {
    const int slice = NextSlice(timer.elapsed(), kUdpWaitMs);
    if (slice <= 0) return 1;
    QElapsedTimer waited;
    waited.start();
    if (socket->waitForReadyRead(slice)) {  // also true at once for a datagram already there
      UdpErrorCnt = 0;
    } else if (socket->error() != QAbstractSocket::SocketTimeoutError && waited.elapsed() < slice) {
      if (!loggedEarlyFail) {
        LOG_ERROR() << "UDP Time wait error " << timer.elapsed();
      }
      loggedEarlyFail = true;
      ++UdpErrorCnt;
      SleepWhileRunning(kEarlyFailSleepMs);
    }
    while (socket->hasPendingDatagrams()) {
      const QNetworkDatagram d = socket->receiveDatagram(kPacketSize);
      if (!d.senderAddress().isEqual(controller, QHostAddress::TolerantConversion) || d.senderPort() != portBcp) continue;
      const QByteArray data = d.data();
      if (data.isEmpty()) continue;
      PACKET assembled;
      int ndx = 0, b9 = -1, b6 = -1, plen = 0;
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(data.constData());
      if (V46PacketAssemble(raw, data.size(), m_SerialNumber, &ndx, &b9, &b6, assembled, &plen, 0) == 0 &&
          IsReplyToOtherCommand(assembled, plen, cmd))
        continue;  // a late answer to an earlier request
      *pOutPacketLen = data.size();
      std::copy(raw, raw + data.size(), OutPacket);
      TraceFrame("Bcp:%d UDP Received %d bytes : %s", OutPacket, *pOutPacketLen);
      return 0;
    }
  }
}

int CBcp::SAndR(QUdpSocket* socket, const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen) {
  *pOutPacketLen = 0;
  int result = 1;
  long errorCode = kErrNoReply;
  const int attempts = m_Connected ? 3 : 1;
  const uint8_t cmd = InDataLen > 0 ? *static_cast<const uint8_t*>(InData) : 0;
  for (int a = 0; a < attempts && result == 1 && bRun; ++a) {
    DrainUdp(socket);
    if (SendDataToTarsk(InData, InDataLen, socket) != 0) {
      errorCode = kErrSend;
      break;
    }
    result = WaitUdpReply(socket, cmd, OutPacket, pOutPacketLen);
  }
  if (result == 0) {
    if (UdpErrorCnt > kRenewAfterEarlyFails) RenewUdpSocket();
    return 0;
  }
  LOG_ERROR() << "Ошибка. Нет связи с БЦП. Udp connection  " << m_SerialNumber;
  emit sPostMessage(MES_LINK_ERROR, m_SerialNumber, errorCode, static_cast<long>(mId));
  return result;
}
