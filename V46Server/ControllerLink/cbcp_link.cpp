// Link choice, exchange counters and the hex trace, shared by the three transports.
#include <QTcpSocket>
#include <QUdpSocket>

#include "cbcp.h"
#include "qslog.h"
#include "serialport.h"
#include "tickcount.h"

namespace {
constexpr int kTraceBytes = 42;
constexpr uint32_t kMaxContinueErrors = 5;
constexpr int kInitTcpConnectMs = 1000;
}  // namespace

// LAN over UDP creates the socket. LAN over TCP connects at once, and init fails if that does not
// succeed within a second. The link then starts as not connected, and the first good exchange in
// CountExchange sets it connected.
bool CBcp::InitBcp(const QString& connectiontype, bool bCreateRtoList) {
  connectionToBcpTypeS = connectiontype;
  bRefreshRto = bCreateRtoList;
  if (connectiontype == "LAN" && typeConnectionTcpUdp == udp) {
    CreateUdpSocket();
  } else if (connectiontype == "LAN" && typeConnectionTcpUdp == tcp) {
    bTcpSocketError = false;
    if (!ConnectTcp(kInitTcpConnectMs)) return false;
  }
  SetConnected(0);
  return true;
}

// Serial and UDP share SendAndReceive, which picks the serial exchange or the UDP one by whether
// pSocket is set; every other link goes over TCP.
bool CBcp::LinkIsUdpOrSerial() const {
  return connectionToBcpTypeS == "COM" || (connectionToBcpTypeS == "LAN" && typeConnectionTcpUdp == udp);
}

int CBcp::SendWithoutReply(const void* Cmd, int LenCmd) {
  PACKET frame;
  int len = 0;
  // Serial frames are stuffed and TCP frames are not; each path returns 1 when its port or socket
  // is missing.
  if (connectionToBcpTypeS == "COM") {
    if (!SerialPortReady()) return 1;
    CreatePacketForSendToTarsk(m_SerialNumber, Cmd, LenCmd, frame, &len, 1);
    return serialPort->write(frame, len) == len ? 0 : 1;
  }
  if (LinkIsUdpOrSerial()) return SendCommand(Cmd, LenCmd, pSocket);
  if (!pTcpSocket) return 1;
  CreatePacketForSendToTarsk(m_SerialNumber, Cmd, LenCmd, frame, &len, 0);
  return WriteTcpFrame(frame, len) ? 0 : 1;
}

int CBcp::SendCmdToBcp(const void* Cmd, int LenCmd, uint8_t* OutPacket, int* pOutPacketLen) {
  if (LinkIsUdpOrSerial()) return SendAndReceive(pSocket, Cmd, LenCmd, OutPacket, pOutPacketLen, 0, kPacketSize);
  return TcpSendAndReceive(Cmd, LenCmd, OutPacket, pOutPacketLen);
}

int CBcp::SendAndReceive(QUdpSocket* socket, const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen,
                         int /*ExtraProcessTime*/, int /*MaxRespPackLen*/) {
  const int result = socket ? SAndR(socket, InData, InDataLen, OutPacket, pOutPacketLen)
                            : SAndR(InData, InDataLen, OutPacket, pOutPacketLen);
  CountExchange(result);
  return result;
}

// Every exchange, good or failed, stamps mLastExchange, which paces the idle watch. A failure
// reports the link lost only once mCntContinueError passes five, so a single lost reply does not
// flip the state.
void CBcp::CountExchange(int result) {
  mLastExchange = GetTickCount();
  if (result == 0) {
    ++mCntRequest;
    SetConnected(1);
    return;
  }
  ++mCntError;
  ++mCntContinueError;
  if (mCntContinueError > kMaxContinueErrors) SetConnected(0, true);
}

void CBcp::TraceFrame(const char* format, const uint8_t* data, int len) const {
  if (!bBcpProtocolFlag) return;
  QString hex;
  // At most kTraceBytes (42) bytes are shown, each as two hex digits and a space.
  for (int i = 0; i < len && i < kTraceBytes; ++i) hex += QString::asprintf("%2.2x ", data[i]);
  LOG_TRACE() << QString::asprintf(format, static_cast<int>(m_SerialNumber), len, hex.toLatin1().constData());
}

// Returns the next wait within a window of `total` ms, at most kWaitSliceMs, or 0 once bRun is
// cleared. After an overrun the result is negative, which also ends the callers' loops, since they
// go on only while it is above zero.
int CBcp::NextSlice(qint64 elapsed, int total) const {
  if (!bRun) return 0;
  const qint64 left = total - elapsed;
  return static_cast<int>(left < kWaitSliceMs ? left : kWaitSliceMs);
}
