// Event records: read from the cursor the controller gave last, each one handed to the core
// as a record copy (1028) and, when it names a registry object, as a JSON event (1029).
#include "ServerDefines.h"
#include "cbcp.h"
#include "qslog.h"

void CBcp::PostProtocolRecord(const ProtocolRecord& rec) {
  emit sPostMessage(MES_PROTOCOL_RECORD, m_SerialNumber, reinterpret_cast<long>(new ProtocolRecord(rec)), static_cast<long>(mId));
}

int CBcp::ReadProtocolRecords() {
  const CMD_GetProtocol cmd(m_ProtRecIndex);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  const int rc = SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen);
  if (rc != 0) return rc;
  const RESP_Base* resp = GetBcpUdpReplay(raw, rawLen, packet, &len);
  if (!resp) return 1;
  LOG_TRACE() << resp->m_Cmd << "Read Protocol " << 141;
  if (resp->m_Cmd != CMD_PROTOCOL) return 1;
  return ReplayProtocolRecords(packet, len);
}

int CBcp::ReplayProtocolRecords(const uint8_t* packet, int packetLen) {
  const RESP_Base* base = GetReplyRecord<RESP_Base>(packet, packetLen);
  if (!base) return 1;
  if (base->m_RetCode == RC_NONEWPROTOCOLRECORDS) {
    m_ProtRecIndex = -1;
    return 0;
  }
  if (base->m_RetCode != RC_OK) return 0;  // asked again at the next step
  const auto* r = GetReplyRecord<RESP_GetProtocol>(packet, packetLen);
  if (!r) return 1;
  if (const int c = r->Check()) return c;
  const int count = r->RecordCount(packet[5]);
  const int16_t next = r->Index;
  // A cursor that does not move past the one asked for would hand the same records over again.
  if (count > 0 && (next < 0 || (m_ProtRecIndex >= 0 && next <= m_ProtRecIndex))) {
    mStepFailed = true;
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    ProtocolRecord rec = r->Record(i);
    PostProtocolRecord(rec);
    if (Json::Value* ev = CreateJsonEvent(&rec))
      emit sPostMessage(MES_RTO_EVENT, m_SerialNumber, reinterpret_cast<long>(ev), static_cast<long>(mId));
  }
  m_ProtRecIndex = next;
  return 0;
}
