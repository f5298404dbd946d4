// What the controller threads report to the worker: configuration loaded, event records
// for the protocol files, states, link changes, action results, clock messages.
#include <memory>

#include <QStringBuilder>

#include "ServerDefines.h"
#include "actionrecords.h"
#include "cbcp.h"
#include "codemaps.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "paramtexts.h"
#include "protocolfiles.h"
#include "qslog.h"
#include "RtoActions.h"
#include "rtoregistry.h"
#include "threadpayload.h"
#include "usersconfig.h"

// The console is told how the reading ended: a configuration read but not saved (a full
// disk) has changed no object, and is told as one that could not be read.
void CMainThread::ConfigurationLoaded(long serial, bool read) {
  bool merged = false;
  if (!read) {
    LOG_ERROR() << "Конфигурация БЦП " << serial << " не прочитана: объекты остались прежними";
  } else if (CBcp* bcp = SearchBcp(serial)) {
    merged = SaveRtoConfig(serial);
    if (merged) bcp->HoldEvents(false);  // its objects are known now
    Owned<MES_STATUS_LIST> polled(PolledDetectorsOf(serial, false));  // every detector asked again
    PutMessageToBcp(serial, RecordWith<MES_STATUS_LIST>(std::move(polled)));
  }
  TellReadingEnd(serial, merged);
}

void CMainThread::TellReadingEnd(long serial, bool merged) {
  const int root = pUsersCfg->idTcpForRoot.load();
  if (root == 0) return;
  Json::Value notice(Json::objectValue);
  notice["Signature"] = "ID_PORCESS_CONFIG_LOADING_END";
  // The time of the registry's last save: now, unless the merge could not be saved.
  notice["RTOConfigDataSave"] = std::string(Registry().header.timeDataSave);
  if (!merged) {  // the console says which controller could not be read
    notice["Result"] = "Error";
    notice["serial_number"] = std::to_string(serial);
  }
  SendJsonValue(notice, root);
}

void CMainThread::ReadingEnded(long serial, bool read, unsigned thread) {
  const auto asked = mReadingsAsked.find(thread);
  if (asked != mReadingsAsked.end()) {
    if (--asked.value() == 0) mReadingsAsked.erase(asked);
  } else if (!SearchBcpById(thread)) {
    return;  // its controller has gone, and the reading's end was told then
  }
  ConfigurationLoaded(serial, read);
}

CBcp* CMainThread::ReportingBcp(long serial, TCOID* tco) {
  CBcp* bcp = SearchBcp(serial);
  // Each renumber since the report was posted, in turn; the chain ends within its length.
  for (int hop = 0; !bcp && hop < mRenumberedBcps.size() && mRenumberedBcps.contains(serial); ++hop) {
    const long now = mRenumberedBcps.value(serial);
    if (tco && tco->BCP == serial) tco->BCP = static_cast<uint16_t>(now);
    serial = now;
    bcp = SearchBcp(serial);
  }
  return bcp;
}

// The line was made in the controller's thread; here only an operator's number becomes the
// login, and a record of a controller deleted meanwhile is not written.
void CMainThread::WriteProtocolRecord(long serial, std::unique_ptr<PostedRecord> posted) {
  if (!posted) return;
  const ProtocolRecord& record = posted->record;
  if (!ReportingBcp(serial, nullptr) || mEventRoad.RecordTakenBeforeStart(posted->origin)) return;
  QString parameter;
  if (record.Params.Type == 10 || record.Params.Type == 11) {
    const QString login = pUsersCfg->LoginByBcpUserId(record.Params.Data);
    if (!login.isEmpty()) parameter = "ПЭВМ Оператор: " + login;
  }
  if (parameter.isEmpty()) parameter = posted->parameter;
  WriteEventToLog(posted->lineHead % OneLine(parameter));
}

void CMainThread::SendLoadingProgress(long serial) {
  const int root = pUsersCfg->idTcpForRoot.load();
  CBcp* bcp = SearchBcp(serial);
  if (root == 0 || !bcp) return;
  Json::Value m(Json::objectValue);
  m["Signature"] = "ID_PORCESS_CONFIG_LOADING";
  m["CntZone"] = std::to_string(bcp->GetZonesCnt());
  m["CntTco"] = std::to_string(bcp->GetTcoCnt());
  m["CntDictionary"] = std::to_string(bcp->GetDictCnt());
  m["CntNoActualRto"] = std::to_string(bcp->NotActualObjects());
  SendJsonValue(m, root);
}

// A new subscriber learns of the links that are down now: it was not there when they went.
void CMainThread::SendLinksDown(const EventsListener& listener) {
  for (CBcp* bcp : bcpList) {
    if (!bcp->LinkReportedDown() || !EventRoad::HoldsObjectOf(listener, bcp->SerialNumber())) continue;
    const std::unique_ptr<Json::Value> status(bcp->CreateBcpConnectionStatus());
    (*status)["VERSION"] = "1";
    SendFrame(JsonFrame::Frame(*status), static_cast<int>(listener.id));
  }
}

void CMainThread::ResiveRtoState(long mes, long w, long l, long id) {
  if (mes != MES_TCO_STATE) {
    LOG_WARN() << "Thread message " << mes << " from " << id << " is no state: dropped";
    return;
  }
  const auto status = TakeOwned<MES_TCO_STATE>(w, l);
  const CBcp* bcp = status ? ReportingBcp(w, &status->m_State.m_TCOId) : nullptr;
  if (bcp) {
    const RTOStateDataStruct32 state =
        *BcpCodeMaps::GetRtoState(BcpCodeMaps::CompileToRtoStatus(status->m_State.m_State));
    // The reporting controller's own detector with that TCOID, else the first one anywhere.
    const TCOID tco = status->m_State.m_TCOId;
    int index = Registry().IndexOfDetectorOf(bcp->SerialNumber(), tco.BCP, tco.ID);
    if (index < 0) index = Registry().IndexOfDetector(tco.BCP, tco.ID);
    if (index >= 0) {
      {
        CAutoLock lock(&Registry().mLock);
        Registry().At(index).pRtoState = state;
      }
      SendRtoStateToClient(Registry().At(index).ID, Registry().NameWithZone(index),
                           status->m_State.m_ReadyForRestore != 0, state, 0);
    }
  }
}

std::string CMainThread::ActionResultText(const DoAcitonCmd& cmd, bool linkFailed) {
  // No answer from the controller is never reported as a result of the controller.
  if (linkFailed) return "Connection Error.";
  return ActionReturnCodeText(static_cast<int>(cmd.pRetCode));
}

void CMainThread::ActionDone(std::unique_ptr<DoAcitonCmd> cmd, bool linkFailed) {
  if (!cmd) return;
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_DO_ACTION_RESULT";
  reply["TAG_ID"] = std::to_string(cmd->cmdTag);
  reply["result"] = ActionResultText(*cmd, linkFailed);
  SendJsonValue(reply, cmd->idTcpClient);
}

void CMainThread::ApplyPendingBcpEdit(long serial) {
  // The thread cleared bChangeParametrs before it posted this: the pending entry itself
  // tells that an edit waits.
  CBcp* bcp = SearchBcp(serial);
  if (bcp && bcp->HasPendingEdit()) ChangeBcpConfiguration(bcp);
}

void CMainThread::FollowMasterClock(long masterSerial, uint32_t packedTime) {
  // Every other controller that keeps its clock in step follows the master.
  for (CBcp* b : bcpList)
    if (b->SerialNumber() != masterSerial && b->TimeSynch()) b->SetNewTime(packedTime);
}

void CMainThread::SetBcpClockNow(long serial) {
  if (CBcp* bcp = SearchBcp(serial)) {
    const RTime now = CBcp::CreateBcpPackTime();
    bcp->SetServerTimeUnlessWaiting(CBcp::PackTime(&now));
  }
}
