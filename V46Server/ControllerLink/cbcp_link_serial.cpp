// Serial transport: the stuffed frame out, the reply assembled (de-stuffed) as it arrives.
#include <QElapsedTimer>
#include <cstring>

#include "cbcp.h"
#include "qslog.h"
#include "serialport.h"

namespace {
constexpr int kSerialReadWindowMs = 1000;
constexpr unsigned kClosedPortReportEvery = 10;
constexpr std::chrono::milliseconds kSerialReopenMs{1000};
}  // namespace

void CBcp::SetSerialPortConfiguration(const QString& name, int boud) {
  serialPortName = name;
  mBoudRate = boud;
  if (!serialPort) serialPort = new CSerialPort(ChildParent());
  if (serialPort->Open(name, boud)) {
    LOG_DEBUG() << "Com port open OK!";
  } else {
    LOG_ERROR() << QString::asprintf("Serial port : %s  bound = %d. Open error", name.toLocal8Bit().constData(), boud);
    LOG_DEBUG() << "Com port open error";
  }
}

// An adapter plugged in after the controller was added, or a port another program held,
// must not wait for an edit or a restart: every exchange tries the port again, once a
// second at most. Each exchange meanwhile fails at once, so the link is shown as lost.
bool CBcp::SerialPortReady() {
  if (!serialPort) return false;
  if (serialPort->isOpen()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < mSerialReopenAt) return false;
  mSerialReopenAt = now + kSerialReopenMs;
  if (!serialPort->Open(serialPortName, mBoudRate)) return false;
  LOG_INFO() << QString::asprintf("Bcp:%d Serial port %s open", static_cast<int>(m_SerialNumber),
                                  serialPortName.toLocal8Bit().constData());
  return true;
}

// Assembles the first frame of what was received that answers `cmd`; frames answering
// another command (late replies to earlier requests) are dropped from `rx`.
int CBcp::AssembleSerial(uint8_t* rx, int* received, const ExpectedReply& expected, uint8_t* assembled, int* plen) {
  for (;;) {
    int ndx = 0, b9 = -1, b6 = -1;
    *plen = 0;
    const int rc = V46PacketAssemble(rx, *received, m_SerialNumber, &ndx, &b9, &b6, assembled, plen, 1);
    if (rc != 0 || !expected.IsOtherRequestsReply(assembled, *plen)) return rc;
    if (mLateSerial.count > 0 && !mLateSerial.request.IsOtherRequestsReply(assembled, *plen)) --mLateSerial.count;
    *received -= ndx + 1;
    std::memmove(rx, rx + ndx + 1, static_cast<size_t>(*received));
  }
}

// Reads for up to `windowMs` and assembles everything received after every read. Ends at
// once with a whole frame or with an error that more bytes cannot mend (address, CRC).
int CBcp::ReadSerialReply(const ExpectedReply& expected, uint8_t* OutPacket, int* pOutPacketLen, int windowMs) {
  PACKET rx;
  int received = 0;
  int result = 1;
  QElapsedTimer timer;
  timer.start();
  for (int slice; (slice = NextSlice(timer.elapsed(), windowMs)) > 0;) {
    serialPort->waitForReadyRead(slice);
    const int n = serialPort->read(rx + received, kPacketSize - received);
    if (n < 0) {
      LOG_DEBUG() << "!!!!!!!!!!!!!!!????????????";
      SleepWhileRunning(static_cast<unsigned long>(slice));
      continue;
    }
    received += n;
    if (result != 1 && n == 0) continue;  // nothing new to assemble
    PACKET assembled;
    int plen = 0;
    result = AssembleSerial(rx, &received, expected, assembled, &plen);
    if (result == 0) {
      std::memcpy(OutPacket, assembled, static_cast<size_t>(plen));
      *pOutPacketLen = plen;
      TraceFrame("Bcp:%d Serial Received %d bytes : %s", OutPacket, plen);
      return 0;
    }
    if (result != TARSK_ERR_INCOMPLETE || received >= kPacketSize) return result;
  }
  return result;
}

// An attempt that timed out may still be answered, up to one more window later, and nothing
// in a reply tells which request it answers: taken by a later request of the same kind, it
// would keep the reading one reply behind. A request that could take it waits for it (until
// its time is over) and drops it; any other request tells it apart and drops it when it
// comes, so a silent controller costs one window per exchange.
void CBcp::NoteLateSerialReplies(const ExpectedReply& request, int count) {
  mLateSerial.request = request;
  mLateSerial.count = count;
  mLateSerial.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSerialReadWindowMs);
}

void CBcp::DropLateSerialReplies(const ExpectedReply& next) {
  using namespace std::chrono;
  const auto left = [&] { return duration_cast<milliseconds>(mLateSerial.until - steady_clock::now()).count(); };
  if (mLateSerial.count > 0 && left() <= 0) mLateSerial.count = 0;
  if (mLateSerial.count == 0 || !next.CanTakeReplyTo(mLateSerial.request)) return;
  PACKET late;
  int len = 0;
  while (mLateSerial.count > 0 && bRun && left() > 0) {
    if (ReadSerialReply(mLateSerial.request, late, &len, static_cast<int>(left())) != 0) break;
    --mLateSerial.count;
  }
  mLateSerial.count = 0;
}

int CBcp::SAndR(const void* InData, int InDataLen, uint8_t* OutPacket, int* pOutPacketLen) {
  *pOutPacketLen = 0;
  if (!SerialPortReady()) {
    ++cntError25;
    if (bBcpProtocolFlag && cntError25 > kClosedPortReportEvery) {
      LOG_ERROR() << QString::asprintf("Bcp:%d Serial Port Error !", static_cast<int>(m_SerialNumber));
      cntError25 = 0;
    }
    return 1;
  }
  int result = 1;
  const int attempts = m_Connected ? 3 : 1;
  const ExpectedReply expected(InData, InDataLen);
  DropLateSerialReplies(expected);
  int unanswered = 0;
  for (int a = 0; a < attempts && result == 1 && bRun; ++a) {
    PACKET frame;
    int len = 0;
    CreatePacketForSendToTarsk(m_SerialNumber, InData, InDataLen, frame, &len, 1);
    serialPort->clearInput();  // bytes of an earlier, late reply
    if (serialPort->write(frame, len) < 0) break;
    TraceFrame("Bcp:%d SERIAL Sended %d bytes : %s", frame, len);
    result = ReadSerialReply(expected, OutPacket, pOutPacketLen, kSerialReadWindowMs);
    if (result == 1 || result == TARSK_ERR_INCOMPLETE) ++unanswered;  // its window ended
  }
  if (unanswered > 0) NoteLateSerialReplies(expected, unanswered);
  if (result != 0) {
    LOG_ERROR() << "Ошибка Com порт. Нет связи с БЦП " << m_SerialNumber;
  }
  return result;
}
