// TCO states: one TCO asked by its id, and the marked states read in batches of 16 whose
// indexes acknowledge, in the next request, what was received.
#include <algorithm>

#include "ServerDefines.h"
#include "cbcp.h"

namespace {
// Batches read in one step at most; the acknowledgement indexes are kept for the next step.
constexpr int kMaxBatchesPerStep = 64;
}  // namespace

int CBcp::GetStatusSingleTco(TcoStatus* pStatus) {
  const CMD_GetTCOIntegralState cmd(pStatus->m_State.m_TCOId);
  PACKET raw, packet;
  int rawLen = 0, len = 0;
  if (SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen) != 0) return 1;
  if (!GetBcpUdpReplay(raw, rawLen, packet, &len)) return 1;
  const auto* head = GetReplyRecord<RESP_BaseTCOState>(packet, len);
  // A refusal (nonzero return code) carries no state: it is a failed request.
  if (!head || head->Check(STATE_SINGLE) != 0 || head->m_RetCode != RC_OK) return 1;
  const auto* r = GetReplyRecord<RESP_GetTCOIntegralState>(packet, len);
  if (!r || r->Check(pStatus->m_State.m_TCOId) != 0) return 1;
  const TCOIntegralState st = r->m_State;
  pStatus->m_State.m_State = st.m_State;
  pStatus->m_State.m_AlarmMessageCode = st.m_AlarmMessageCode;
  pStatus->m_State.m_ReadyForRestore = st.m_ReadyForRestore;
  return 0;
}

void CBcp::ClearMarkedBatch() {
  m_StateCountList = 0;
  std::fill(std::begin(m_StateTCOIndexList), std::end(m_StateTCOIndexList), static_cast<int16_t>(-1));
}

void CBcp::ReadGroupMarkedTco() {
  for (int batch = 0; bRun && (m_StateWord & kStateWordMarkedStates); ++batch) {
    if (batch == kMaxBatchesPerStep) return;  // go on at the next step, acknowledging this batch
    CMD_GetMarkedTCOIntegralStateList cmd(m_StateTCOIndexList);
    cmd.m_Count = m_StateCountList;
    PACKET raw, packet;
    int rawLen = 0, len = 0;
    const RESP_Base* base = nullptr;
    if (SendCmdToBcp(&cmd, sizeof(cmd), raw, &rawLen) == 0) base = GetBcpUdpReplay(raw, rawLen, packet, &len);
    if (!base || base->m_RetCode != RC_OK) return ClearMarkedBatch();
    const auto* r = GetReplyRecord<RESP_GetMarkedTCOIntegralStateList>(packet, len);
    if (!r || r->Check() != 0) return ClearMarkedBatch();
    const int count = r->m_Count;
    int16_t indexes[kStateBatchSize];
    for (int i = 0; i < kStateBatchSize; ++i) indexes[i] = i < count ? r->m_States[i].m_Index : static_cast<int16_t>(-1);
    // The same states again after they were acknowledged: the controller does not advance.
    if (count > 0 && count == m_StateCountList && std::equal(indexes, indexes + count, m_StateTCOIndexList)) {
      mStepFailed = true;
      return ClearMarkedBatch();
    }
    for (int i = 0; i < count; ++i) {
      TcoStatus st;
      st.m_State = r->m_States[i].m_State;
      st.bStateRead = true;
      PostTcoState(st);
    }
    std::copy(indexes, indexes + kStateBatchSize, m_StateTCOIndexList);
    m_StateCountList = static_cast<int16_t>(count);
  }
  ClearMarkedBatch();
}
