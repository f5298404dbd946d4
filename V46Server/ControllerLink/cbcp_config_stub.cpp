// Stand-ins for the configuration, action and text routines, so the polling thread links
// and its work records can be exercised; replaced by the real ones.
#include <cstring>

#include "cbcp.h"

int CBcp::ReadZonesDictionary() {
  CAutoLock lock(&mBcpLock);
  return 1;
}

int CBcp::SendDataToBcp(BcpConfigurePacket*) { return 1; }

int CBcp::DoActionTco(DoAcitonCmd* pCmdAction) {
  TCOID id;
  std::memcpy(&id, pCmdAction->HWObjectID, sizeof(id));
  const CMD_TCOAction cmd(id, pCmdAction->actId, static_cast<uint16_t>(pCmdAction->userId), pCmdAction->bCheckRights != 0);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  if (SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen) != 0) return 1;
  const RESP_Base* r = GetBcpUdpReplay(raw, rawLen, packet, &len);
  if (!r) return 1;
  if (r->m_Cmd == CMD_TCO_ACTION) pCmdAction->pRetCode = r->m_RetCode;
  if (pCmdAction->pRetCode != RC_OK) return 1;
  return static_cast<const RESP_TCOAction*>(r)->Check();
}

Json::Value* CBcp::CreateJsonEvent(ProtocolRecord*) { return nullptr; }
