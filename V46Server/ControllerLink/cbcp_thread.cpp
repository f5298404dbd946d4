// The polling thread: its body, one polling step, the work records of the core, and the
// idle requests with their reply validation.
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include "ServerDefines.h"
#include "cbcp.h"
#include "qslog.h"
#include "serialport.h"
#include "threadpayload.h"
#include "tickcount.h"

namespace {
constexpr int kFailuresToNotExisting = 3;
constexpr uint32_t kMaxContinueErrorsAtStep = 4;
// Below the console's 30 s of patience with a reading that sends no news.
constexpr unsigned long kReadingStartLimitMs = 20000;
}  // namespace

void CBcp::AdoptLinkInThisThread() {
  if (pSocket && pSocket->thread() != QThread::currentThread()) {
    delete pSocket;
    pSocket = nullptr;
    CreateUdpSocket();
  }
  if (pTcpSocket && pTcpSocket->thread() != QThread::currentThread()) DeleteTcpSocket();  // reconnected on first use
  if (serialPort && connectionToBcpTypeS == "COM") {
    delete serialPort;
    serialPort = nullptr;
    SetSerialPortConfiguration(serialPortName, mBoudRate);
  }
}

void CBcp::run() {
  bRun = true;
  AdoptLinkInThisThread();
  if (bRefreshRto) ReadZonesDictionary();
  while (bRun) {
    if (bChangeParametrs.exchange(false)) emit sPostMessage(MES_BCP_RECONFIGURE, m_SerialNumber, 0, static_cast<long>(mId));
    if (!bRequestEnable) {
      SleepWhileRunning(static_cast<unsigned long>(mIdleSleepMs.load()));
      continue;
    }
    bool refreshed = false;
    PollUnreadStates(&refreshed);
    if (!bRun) break;
    const bool pause = CheckBcp(!refreshed);
    // A failed step pauses even after a state was refreshed: a controller that refuses must
    // not be asked again at once.
    if (pause && (!refreshed || mStepFailed)) SleepWhileRunning(PauseAfterStep());
  }
  Send_GetProtocolRecords();
  delete pSocket;
  pSocket = nullptr;
  DeleteTcpSocket();
  LOG_DEBUG() << "-----------END Thread ------------------";
}

// Asks the state of the first TCO not read yet, one request per step; a TCO that fails
// three times in a row is reported once with state 0 and not asked again until the core
// hands over a new list. A failed request also ends the step: a controller that falls
// silent is then found lost by the step's error count, and queued work (a reading the
// console waits for) is not held back behind a request for every detector.
void CBcp::PollUnreadStates(bool* pRefreshed) {
  if (!m_Connected || !pTcoIdList) return;
  for (TcoStatus* st : *pTcoIdList) {
    if (!bRun) return;
    if (st->bNotExist || st->bStateRead) continue;
    *pRefreshed = true;
    if (GetStatusSingleTco(st) == 0) {
      st->cntBadReplay = 0;
      st->bStateRead = true;
      PostTcoState(*st);
      return;
    }
    if (++st->cntBadReplay >= kFailuresToNotExisting) {
      st->bNotExist = true;
      st->m_State.m_State = 0;
      TcoStatus copy(*st);
      copy.bNotExist = false;
      PostTcoState(copy);
    }
    return;
  }
}

void CBcp::PostTcoState(const TcoStatus& status) {
  // Through sPostRtoState, not sPostMessage: the same words, another slot.
  const MessageWords words = WordsOf<MES_TCO_STATE>(std::make_unique<TcoStatus>(status), m_SerialNumber);
  emit sPostRtoState(MES_TCO_STATE, words.w, words.l, static_cast<long>(mId));
}

bool CBcp::CheckBcp(bool bReadStateWord) {
  bool nothingDone = true;
  mStepFailed = false;
  if (mCntContinueError > kMaxContinueErrorsAtStep) {
    mCntContinueError = kMaxContinueErrorsAtStep + 1;
    SetConnected(0, true);
  }
  if (!isEmpty()) {
    ProcessMessage();
    nothingDone = false;
  }
  // After a failed event step this one starts over from the idle request.
  const bool startOver = mEventsFromIdle && bReadStateWord;
  if (!startOver && (m_StateWord & kStateWordEvents)) {
    ReadProtocolRecords();
    ++nReqCount;
    nothingDone = false;
  } else if (!startOver && (m_StateWord & kStateWordMarkedStates)) {
    ReadGroupMarkedTco();
    ++nReqCount;
    nothingDone = false;
  }
  if (nothingDone && bReadStateWord) {
    mEventsFromIdle = false;
    m_ProtRecIndex = -1;
    IdleExchange();
    ++nReqCount;
    // The idle reply announced events or marked states: read them now rather than after the
    // idle pause, so an event waits at most one idle period.
    if (m_StateWord & (kStateWordEvents | kStateWordMarkedStates)) nothingDone = false;
  }
  // A controller that refuses or repeats itself gets a pause instead of being asked at once again.
  return nothingDone || mStepFailed;
}

// The state word or the version, by turns, then the clock check.
void CBcp::IdleExchange() {
  int rc = 0;
  if (nReqCount % 2) GetStateWord(&rc);
  else RequestV46Version(&rc);
  CheckTimeSynchronization();
}

void CBcp::ProcessMessage() {
  const std::unique_ptr<MSGQ> m(GetFromQue());
  if (!m) return;
  switch (m->msg) {
    case MES_RELOAD_CONFIG:
      // A reading that waited longer than the console waits for news is one it has given
      // up: it is answered as not read instead of being carried out unasked.
      if (TickElapsed(m->mTime) > kReadingStartLimitMs) {
        LOG_WARN() << "Bcp " << m_SerialNumber << ": configuration reading dropped, it waited too long";
        emit sPostMessage(MES_CONFIG_LOADED, m_SerialNumber, kConfigReadFailed, GetId());
      } else {
        ReadZonesDictionary();
      }
      break;
    case MES_STATUS_LIST:
      RefreshStatusList(TakeOwned<MES_STATUS_LIST>(*m).release());
      break;
    case MES_DO_ACTION: {
      std::unique_ptr<DoAcitonCmd> cmd = TakeOwned<MES_DO_ACTION>(*m);
      if (!cmd) break;
      cmd->pRetCode = RC_OK;
      const int rc = DoActionTco(cmd.get());
      // No return code from the controller (no reply, a frame error, a wrong echo): the core
      // must answer as for a lost link, never "OK". l = 1 says so; the code is set non-OK too.
      const bool linkFailed = rc != 0 && cmd->pRetCode == RC_OK;
      if (linkFailed) cmd->pRetCode = RC_NDCONNECTLOST;
      PostOwned<MES_ACTION_DONE>(*this, std::move(cmd), linkFailed ? 1 : 0, static_cast<long>(mId));
      break;
    }
    case MES_CONFIG_PACKET: {
      std::unique_ptr<BcpConfigurePacket> packet = TakeOwned<MES_CONFIG_PACKET>(*m);
      if (!packet) break;
      SendDataToBcp(packet.get());
      PostOwned<MES_CONFIG_PACKET_DONE>(*this, std::move(packet), 0, static_cast<long>(mId));
      break;
    }
    default:
      break;
  }
}

void PayloadDeleter<QList<TcoStatus*>>::operator()(QList<TcoStatus*>* list) const {
  if (list) qDeleteAll(*list);
  delete list;
}

void CBcp::RefreshStatusList(QList<TcoStatus*>* listStatus) {
  if (pTcoIdList) {
    qDeleteAll(*pTcoIdList);
    delete pTcoIdList;
  }
  pTcoIdList = listStatus;
}

const RESP_Base* CBcp::GetBcpUdpReplay(const uint8_t* Buffer, int RecSize, uint8_t* Packet, int* PacketLen) {
  int ndx = 0, b9 = -1, b6 = -1;
  *PacketLen = 0;
  if (RecSize <= 0 || V46PacketAssemble(Buffer, RecSize, m_SerialNumber, &ndx, &b9, &b6, Packet, PacketLen, 0) != 0)
    return nullptr;
  const RESP_Base* resp = GetReplyRecord<RESP_Base>(Packet, *PacketLen);
  if (!resp) return nullptr;
  mCntContinueError = 0;
  SetConnected(1);
  m_StateWord = resp->m_StateWord;
  return resp;
}

const RESP_Base* CBcp::ProcessUdpReplay(const uint8_t* Buffer, int RecSize, uint8_t* Packet, int* PacketLen) {
  const RESP_Base* resp = GetBcpUdpReplay(Buffer, RecSize, Packet, PacketLen);
  if (resp) ProcessBcpReplay(Packet, *PacketLen);
  return resp;
}

void CBcp::ProcessBcpReplay(const uint8_t* packet, int packetLen) {
  const RESP_Base* resp = GetReplyRecord<RESP_Base>(packet, packetLen);
  if (!resp) return;
  if (resp->m_Cmd == CMD_VERSION) VersionReplay(packet, packetLen);
  else if (resp->m_Cmd == CMD_PROTOCOL) ReplayProtocolRecords(packet, packetLen);
}

int CBcp::VersionReplay(const uint8_t* packet, int packetLen) {
  const RESP_Base* base = GetReplyRecord<RESP_Base>(packet, packetLen);
  if (!base || base->m_RetCode != RC_OK) return 1;
  const RESP_GetVersion* v = GetReplyRecord<RESP_GetVersion>(packet, packetLen);
  if (!v || v->Check() != 0) return 1;
  m_MajorVersion = v->m_TarskMajor;
  m_MinorVersion = v->m_TarskMinor;
  m_CfgMajorVersion = v->m_CfgMajor;
  m_CfgMinorVersion = v->m_CfgMinor;
  return 0;
}

template <class C>
int CBcp::IdleRequest(const C& cmd) {
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  if (SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen) != 0) return 1;
  return ProcessUdpReplay(raw, rawLen, packet, &len) ? 0 : 1;
}

int CBcp::GetStateWord(int* pRetCode) {
  if (pRetCode) *pRetCode = 0;
  return IdleRequest(CMD_GetStateWord{});
}

int CBcp::RequestV46Version(int* pRetCode) {
  if (pRetCode) *pRetCode = 0;
  return IdleRequest(CMD_GetVersion{});
}
