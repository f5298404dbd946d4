/*
 * Builds the request records whose constructors do more than fill constant fields, and checks each
 * reply against what was asked. Every Check returns 0 on a match and an error code otherwise. The
 * state checks run the base echo check first and then compare the object kind and sub-command.
 * Event replies are read by first taking RecordCount for the received length and then fetching
 * records below it with Record.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>

#include "bytecasts.h"

ProtocolParams MakeActionParams(uint16_t userId, bool checkRights) {
  ProtocolParams p;
  p.Data = userId;
  // User 0 or 255 gives type 6 whatever checkRights says; user 7 with checkRights gives 11,
  // without it 10.
  p.Type = (userId == 0 || userId == 255) ? 6 : (checkRights ? 11 : 10);
  return p;
}

CMD_GetTCOStateCodeList::CMD_GetTCOStateCodeList(const TCOID* ids, int count)
    : CMD_BaseTCOState(STATE_CODE_LIST), m_Count(0), m_Array{} {
  // A null list or a negative count sends an empty list. A count of 20 is cut to 16, and entries
  // past the count keep their value-initialised contents.
  if (!ids || count < 0) count = 0;
  if (count > kStateBatchSize) count = kStateBatchSize;
  m_Count = static_cast<int16_t>(count);
  for (int i = 0; i < count; ++i) m_Array[i] = ids[i];
}

CMD_GetMarkedTCOIntegralStateList::CMD_GetMarkedTCOIntegralStateList(const int16_t (&indexes)[kStateBatchSize])
    : CMD_BaseTCOState(STATE_MARKED_LIST), m_Count(0) {
  for (int i = 0; i < kStateBatchSize; ++i) m_Array[i] = -1;  // by index: the packed elements are unaligned
  // The copy stops at the first -1. For {5, 9, -1, 3, …}, m_Count is 2 and the 3 is dropped. A
  // list with no -1 gives 16.
  while (m_Count < kStateBatchSize && indexes[m_Count] != -1) {
    m_Array[m_Count] = indexes[m_Count];
    ++m_Count;
  }
}

int RESP_Base::Check(uint8_t cmd) const { return m_Cmd == cmd ? 0 : TARSK_ERR_ECHO; }

int RESP_Conf::Check(const CMD_Conf& request) const {
  // Each mismatch prints its own marker before the same error code is returned.
  if (m_Cmd != request.Cmd) {
    std::printf("##########1  parCMD_Conf.Cmd = %x m_Cmd = %x \n", request.Cmd, m_Cmd);
    return TARSK_ERR_FIELD;
  }
  if (ObjType != request.ObjType) {
    std::printf("##########2\n");
    return TARSK_ERR_FIELD;
  }
  if (ConfCmd != request.ConfCmd) {
    std::printf("##########3\n");
    return TARSK_ERR_FIELD;
  }
  return 0;
}

int RESP_BaseState::Check(uint8_t objType, uint8_t stateCmd) const {
  // A wrong command echo returns its own code before kind and sub-command are compared.
  if (int rc = RESP_Base::Check(CMD_STATE)) return rc;
  return (m_ObjType != objType || m_StateCmd != stateCmd) ? TARSK_ERR_FIELD : 0;
}

int RESP_GetTCOIntegralState::Check(const TCOID& id) const {
  if (int rc = RESP_BaseTCOState::Check(STATE_SINGLE)) return rc;
  return m_State.m_TCOId == id ? 0 : TARSK_ERR_FIELD;
}

namespace {
int CheckBatch(const RESP_BaseTCOState& r, uint8_t stateCmd, int16_t count) {
  if (int rc = r.Check(stateCmd)) return rc;
  // m_Count comes from the controller, so this range check is what keeps a later read of m_States
  // within its 16 entries.
  return (count < 0 || count > kStateBatchSize) ? TARSK_ERR_FIELD : 0;
}
}  // namespace

int RESP_GetTCOStateCodeList::Check() const { return CheckBatch(*this, STATE_CODE_LIST, m_Count); }

int RESP_GetMarkedTCOIntegralStateList::Check() const { return CheckBatch(*this, STATE_MARKED_LIST, m_Count); }

int RESP_GetProtocol::Check() const { return m_Cmd == CMD_PROTOCOL ? 0 : TARSK_ERR_FIELD; }

int RESP_GetProtocol::RecordCount(int dataLen) const {
  // Header 10 bytes, records 16: dataLen 58 gives room (58 - 10) / 16 = 3, so a Count of 5 yields
  // 3. Any dataLen below 26 yields 0.
  const int room = (dataLen - static_cast<int>(sizeof(RESP_GetProtocol))) / static_cast<int>(sizeof(ProtocolRecord));
  if (room <= 0) return 0;
  return Count < room ? Count : room;
}

ProtocolRecord RESP_GetProtocol::Record(int i) const {
  ProtocolRecord rec;
  std::memcpy(static_cast<void*>(&rec), BytesOf(this) + sizeof(*this) + i * sizeof(ProtocolRecord),
              sizeof(rec));
  return rec;
}

int RESP_TCOAction::Check() const { return m_Cmd == CMD_TCO_ACTION ? 0 : TARSK_ERR_FIELD; }

int RESP_TCOGroupAction::Check() const { return m_Cmd == CMD_GROUP_ACTION ? 0 : TARSK_ERR_FIELD; }
