// Keeping a controller's time in step: the server time as RTime, the hourly check (synchronisation request
// to the core, master clock read), and the write of a time handed in by the core.
#include <QDateTime>

#include "localclock.h"
#include "ServerDefines.h"
#include "cbcp.h"
#include "qslog.h"
#include "tickcount.h"

namespace {
constexpr unsigned long kClockPeriodMs = 3600000;  // the hourly check
}  // namespace

RTime CBcp::CreateBcpPackTime() {
  const QDateTime now = CurrentLocalTime();
  const QDate d = now.date();
  const QTime t = now.time();
  RTime r{};
  r.Hour = static_cast<uint8_t>(t.hour());
  r.Min = static_cast<uint8_t>(t.minute());
  r.Sec = static_cast<uint8_t>(t.second());
  r.Day = static_cast<uint8_t>(d.day());
  r.Month = static_cast<uint8_t>(d.month());
  r.Year = static_cast<uint8_t>(d.year() - 2000);
  return r;
}

void CBcp::CheckTimeSynchronization() {
  const unsigned long now = GetTickCount();
  const unsigned long start = mStartTime.load();
  if (start == 0 || TickElapsed(start, now) > kClockPeriodMs) {
    mStartTime = now ? now : 1;  // 0 would mean "start a period"
    if (bTimeSynch) emit sPostMessage(MES_TIME_SYNC, m_SerialNumber, 0, static_cast<long>(mId));
    LOG_DEBUG() << "Synchr";
    if (bTimeMaster) ReadTimeFromBcp();
  }
  if (const uint32_t t = mNewTime.exchange(0)) SetTimeToBcp(t);
}

uint32_t CBcp::ReadTimeFromBcp() {
  const CMD_GetClock cmd;
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  if (SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen) != 0 || !GetBcpUdpReplay(raw, rawLen, packet, &len)) return 1;
  const auto* r = GetReplyRecord<RESP_GetClock>(packet, len);
  if (!r || r->Check() != 0) return 1;
  const uint32_t packed = r->m_PackedTime;
  RTime t{};
  UnpackTime(packed, &t);
  LOG_DEBUG() << "Read Time "
              << QString::asprintf("%02d.%02d.20%02d %02d:%02d:%02d  ", t.Day, t.Month, t.Year, t.Hour, t.Min, t.Sec);
  emit sPostMessage(MES_MASTER_CLOCK, m_SerialNumber, static_cast<long>(packed), static_cast<long>(mId));
  return 0;
}

int CBcp::SetTimeToBcp(uint32_t mTime) {
  const CMD_SyncroClock cmd(mTime);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  if (const int rc = SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen)) return rc;
  const RESP_Base* r = GetBcpUdpReplay(raw, rawLen, packet, &len);
  return r && r->m_Cmd == CMD_CLOCK ? 0 : 1;
}
