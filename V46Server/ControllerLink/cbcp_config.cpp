// Configuration reading (user words, zones, the TCOs of each zone), configuration upload
// and object actions.
#include <poll.h>

#include <QUdpSocket>
#include <bitset>
#include <cstring>

#include "bytecasts.h"
#include "ServerDefines.h"
#include "cbcp.h"
#include "charchain.h"
#include "commands.h"
#include "qslog.h"
#include "rtoregistry.h"

namespace {

// The controller cannot hold more than this many zones or TCOs of one zone: a longer list
// means a peer that does not end it.
constexpr int kMaxZones = 4096;
constexpr int kMaxTcosPerZone = 4096;
constexpr int kUploadWaitMs = 1000;
constexpr int kUploadReplyBytes = 256;

// Each request of a list asks for the item after the index (or word id) of the last reply.
// A controller may number its items in any order (its table wraps from 32767 to 0), so the
// indexes need not grow; only one that comes again ends the list, which would otherwise run
// on for ever. `first` is the request value that asks for the first item: a reply that
// points back to it starts the list again.
class SeenIndexes {
 public:
  explicit SeenIndexes(int16_t first) { Repeats(first); }
  bool Repeats(int16_t index) {
    const size_t i = static_cast<uint16_t>(index);
    if (mSeen[i]) return true;
    mSeen[i] = true;
    return false;
  }

 private:
  std::bitset<65536> mSeen;
};

// One request and its reply record. Serial replies come assembled and checked by the
// transport; UDP and TCP replies are checked here as frames of this controller, so that a
// damaged or foreign frame never enters the configuration. Null on any failure, with the
// reason in *rc (the exchange's result, or 1 for a frame too short for the record).
template <class R, class C>
const R* Exchange(CBcp& bcp, const C& cmd, PACKET& frame, int* rc) {
  int len = 0;
  *rc = bcp.SendCmdToBcp(&cmd, sizeof cmd, frame, &len);
  if (*rc != 0) return nullptr;
  if (bcp.LinkKind() != "COM") {
    PACKET checked;
    int ndx = 0, b9 = -1, b6 = -1, plen = 0;
    *rc = CBcp::V46PacketAssemble(frame, len, bcp.SerialNumber(), &ndx, &b9, &b6, checked, &plen, 0);
    if (*rc != 0) return nullptr;
    std::memcpy(frame, checked, static_cast<size_t>(plen));
    len = plen;
  }
  // A reply with a nonzero return code carries no payload: only its header is needed.
  const RESP_Base* base = GetReplyRecord<RESP_Base>(frame, len);
  if (!base) {
    *rc = TARSK_NO_REPLY;
    return nullptr;
  }
  const R* full = GetReplyRecord<R>(frame, len);
  if (full) return full;
  if (base->m_RetCode == RC_OK) {
    *rc = TARSK_NO_REPLY;
    return nullptr;
  }
  // Only the RESP_Base fields of a reply with a nonzero code are read; the frame buffer
  // holds a whole PACKET, so the rest of R lies inside it.
  return RecordOver<R>(frame + kFrameHeaderSize);
}

}  // namespace

int CBcp::ReadZonesDictionary() {
  cntDict = cntTco = cntZone = 0;
  // Words not sent again keep their text; only this thread writes mDictionary.
  std::memcpy(mReadDictionary, mDictionary, sizeof mReadDictionary);
  int wordsCode = 0, zonesCode = 0;
  const int words = ReadDictionaryFromBcp(&wordsCode);
  const int zones = GetZonesCnt(&zonesCode);
  if (words != 0 || zones != 0) {
    LOG_WARN() << "Bcp " << m_SerialNumber << ": configuration reading failed (" << words << ", " << zones << ")";
    // Whoever asked for the reading waits for its end: it learns that nothing was read
    // (a reading cut short by the thread's stop is no failure of the controller).
    if (bRun) emit sPostMessage(MES_CONFIG_LOADED, m_SerialNumber, kConfigReadFailed, GetId());
    return 1;
  }
  {
    CAutoLock lock(&mBcpLock);
    mZoneCfgList.swap(mReadZoneCfgList);
    std::memcpy(mDictionary, mReadDictionary, sizeof mDictionary);
    emit sPostMessage(MES_CONFIG_LOADED, m_SerialNumber, kConfigRead, GetId());
  }
  qDeleteAll(mReadZoneCfgList);  // the lists read before, freed outside the lock
  mReadZoneCfgList.clear();
  return 0;
}

int CBcp::ReadDictionaryFromBcp(int* pRetCode) {
  *pRetCode = 0;
  CMD_GetWords cmd(CMD_GetWords::kFromStart);
  SeenIndexes seen(CMD_GetWords::kFromStart);
  for (int n = 0; n <= 256; ++n) {
    PACKET frame;
    int rc = 0;
    const RESP_GetWords* r = Exchange<RESP_GetWords>(*this, cmd, frame, &rc);
    if (!r) return rc;
    if (r->m_RetCode != RC_OK) {
      if (r->m_RetCode == RC_ENDOFOBJECTLIST) return 0;
      *pRetCode = r->m_RetCode;
      return 1;
    }
    if (r->Check(cmd) != 0) return TARSK_ERR_FIELD;
    if (r->m_WordStr.CalcCRC() != r->m_WordStr.CRC) return TARSK_ERR_RECORD_CRC;
    // Asking after word 255 would ask for the first word again: the list ends with it.
    const bool last = r->m_ID == CMD_GetWords::kFromStart;
    if (!last && seen.Repeats(r->m_ID)) {
      LOG_WARN() << "Bcp " << m_SerialNumber << ": word list does not advance at id " << r->m_ID;
      return 1;
    }
    if (r->m_ID >= 128) {
      char word[kUserWordSize + 1] = {};
      std::memcpy(word, r->m_WordStr.Word, kUserWordSize);
      DevToUtf8(word, mReadDictionary[r->m_ID - 128].Rec, static_cast<int>(kUserWordBytes));
    }
    ++cntDict;
    if (last) return 0;
    cmd.m_Index = r->m_ID;
  }
  return 1;
}

int CBcp::GetZonesCnt(int* pRetCode) {
  *pRetCode = 0;
  qDeleteAll(mReadZoneCfgList);
  mReadZoneCfgList.clear();
  CMD_GetZones cmd(-1);
  SeenIndexes seen(cmd.Index);
  // Counted here, not in cntZone: the worker recounts cntZone from the registry whenever
  // it changes this controller's objects, also while the reading runs.
  int zonesRead = 0;
  for (;;) {
    PACKET frame;
    int rc = 0;
    const RESP_GetZones* r = Exchange<RESP_GetZones>(*this, cmd, frame, &rc);
    if (!r) return rc;
    if (r->m_RetCode != RC_OK) {
      if (r->m_RetCode == RC_ENDOFOBJECTLIST) return 0;
      // Any other code is a broken list, not its end: the reading fails, so that objects
      // are not marked not existing because a list was cut short.
      *pRetCode = r->m_RetCode;
      return 1;
    }
    if (seen.Repeats(r->Index) || zonesRead >= kMaxZones) {
      LOG_WARN() << "Bcp " << m_SerialNumber << ": zone list does not advance at index " << r->Index;
      return 1;
    }
    cntZone = ++zonesRead;
    ZoneConfig* zone = new ZoneConfig(r->Zone);
    mReadZoneCfgList.append(zone);
    const int tcos = RequestTCO(zone, pRetCode);
    if (tcos != 0) return tcos;
    emit sPostMessage(MES_LOADING_PROGRESS, m_SerialNumber, zonesRead, GetId());
    cmd.Index = r->Index;
  }
}

int CBcp::RequestTCO(ZoneConfig* pZoneCfg, int* pRetCode) {
  *pRetCode = 0;
  CMD_GetParZoneTCOs cmd(pZoneCfg->zone.Name, -1, TCOTYPE_ANY);
  SeenIndexes seen(cmd.Index);
  for (;;) {
    PACKET frame;
    int rc = 0;
    const RESP_GetParZonesTCOs* r = Exchange<RESP_GetParZonesTCOs>(*this, cmd, frame, &rc);
    if (!r) return rc;
    if (r->m_RetCode != RC_OK) {
      if (r->m_RetCode == RC_ENDOFOBJECTLIST) return 0;
      *pRetCode = r->m_RetCode;
      return 1;
    }
    if (r->Check(cmd) != 0) return TARSK_ERR_FIELD;
    if (r->m_TCO.CalcCRC() != r->m_TCO.CRC) return TARSK_ERR_RECORD_CRC;
    if (seen.Repeats(r->Index) || pZoneCfg->TcoCfgList.size() >= kMaxTcosPerZone) {
      LOG_WARN() << "Bcp " << m_SerialNumber << ": TCO list does not advance at index " << r->Index;
      return 1;
    }
    pZoneCfg->TcoCfgList.append(new TcoConfig(r->m_TCO));
    cmd.Index = r->Index;
    ++cntTco;
  }
}

int CBcp::SendDataToBcp(BcpConfigurePacket* packet) {
  if (!packet) return 1;
  return SendDataToBcp(packet->buf, packet->len, &packet->pRetCode);
}

int CBcp::SendDataToBcp(const uint8_t* buf, int len, uint32_t* /*RetCode: not written*/) {
  if (connectionToBcpTypeS != "LAN" || typeConnectionTcpUdp != udp || !pSocket || !buf || len <= 0) return 1;
  if (pSocket->writeDatagram(BytesOf(buf), len, QHostAddress(QString::fromLatin1(sIpAddress)),
                             static_cast<quint16>(portBcp)) != len)
    return 1;
  // The controller's answer is awaited once and dropped; reading also clears a pending
  // socket error, so a readable socket never makes this wait again.
  pollfd p{static_cast<int>(pSocket->socketDescriptor()), POLLIN, 0};
  if (::poll(&p, 1, kUploadWaitMs) > 0) {
    char reply[kUploadReplyBytes];
    pSocket->readDatagram(reply, sizeof reply);
  }
  return 0;
}

int CBcp::DoActionTco(DoAcitonCmd* pCmdAction) {
  if (!pCmdAction) return 1;
  DoAcitonCmd& a = *pCmdAction;
  const bool rights = a.bCheckRights != 0;
  const uint16_t user = static_cast<uint16_t>(a.userId);
  PACKET frame;
  int rc = 0;
  if (a.HWObjectType == kHwDetector) {
    TCOID id;
    std::memcpy(&id, a.HWObjectID, sizeof id);
    const CMD_TCOAction cmd(id, a.actId, user, rights);
    const RESP_TCOAction* r = Exchange<RESP_TCOAction>(*this, cmd, frame, &rc);
    if (!r) return rc;
    a.pRetCode = r->m_RetCode;
    return r->m_RetCode != RC_OK ? 1 : r->Check();
  }
  if (a.HWObjectType == kHwZone) {
    RObjectNumber zone;
    std::memcpy(&zone, a.HWObjectID, sizeof zone);
    const CMD_TCOGroupAction cmd(zone, a.actId, user, rights);
    const RESP_TCOGroupAction* r = Exchange<RESP_TCOGroupAction>(*this, cmd, frame, &rc);
    if (!r) return rc;
    a.pRetCode = r->m_RetCode;
    return r->m_RetCode != RC_OK ? 1 : r->Check();
  }
  return 1;
}

void CBcp::RecalctItems() {
  const RtoRegistry& reg = Registry();
  int zones = 0, tcos = 0;
  for (int i = 0; i < reg.Count(); ++i) {
    const RTO32& e = reg.At(i);
    if (e.ParentHWID != m_SerialNumber) continue;
    if (e.HWObjectType == kHwZone) ++zones;
    else if (e.HWObjectType == kHwDetector) ++tcos;
  }
  cntZone = zones;
  cntTco = tcos;
}
