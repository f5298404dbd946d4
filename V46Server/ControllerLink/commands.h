#pragma once
// Requests to a controller (CMD_*) and its replies (RESP_*). Every command's first byte is
// its code and its constructor fills the constant fields; every reply starts with RESP_Base.
#include "TarskDef.h"
#include "bytecasts.h"
#include "tarskconfig.h"
#include "tarskrecords.h"

enum TarskCommand : uint8_t {
  CMD_VERSION = 0x80,
  CMD_STATE_WORD = 0x81,
  CMD_CONF = 0x84,
  CMD_STATE = 0x85,
  CMD_CLOCK = 0x89,
  CMD_PROTOCOL = 0x8D,
  CMD_TCO_ACTION = 0x8E,
  CMD_GROUP_ACTION = 0x8F,
};
enum TarskConfCmd : uint8_t { CONF_GET_TCOS = 5, CONF_GET_WORDS = 6, CONF_GET_ZONES = 7 };
enum TarskStateCmd : uint8_t { STATE_SINGLE = 3, STATE_NEXT_MARKED = 4, STATE_CODE_LIST = 7, STATE_MARKED_LIST = 8 };
enum TarskClockCmd : uint8_t { CLOCK_GET = 1, CLOCK_SET = 3 };

constexpr int kStateBatchSize = 16;  // states per list request and reply

// Parameter of an action: the user id, and whether the controller verifies the user's rights
// (type 11) or not (10); user 0 and 255 stand for no user (type 6).
ProtocolParams MakeActionParams(uint16_t userId, bool checkRights);

#pragma pack(push, 1)

// ---- requests ----

struct CMD_GetVersion {
  uint8_t m_Cmd = CMD_VERSION;
};
struct CMD_GetStateWord {
  uint8_t Cmd = CMD_STATE_WORD;
};

struct CMD_Conf {
  uint8_t Cmd = CMD_CONF;
  uint8_t ObjType;
  uint8_t ConfCmd;
  CMD_Conf(uint8_t objType, uint8_t confCmd) : ObjType(objType), ConfCmd(confCmd) {}
};
struct CMD_GetZones : CMD_Conf {
  int16_t Index;  // -1: from the start
  explicit CMD_GetZones(int16_t index = -1) : CMD_Conf(ROBJTYPE_ZONE, CONF_GET_ZONES), Index(index) {}
};
struct CMD_GetParZoneTCOs : CMD_Conf {
  int16_t Index;  // -1: from the start
  RObjectNumber ZoneID;
  uint8_t TCOType;  // 0: every type
  CMD_GetParZoneTCOs(const RObjectNumber& zone, int16_t index = -1, uint8_t tcoType = TCOTYPE_ANY)
      : CMD_Conf(ROBJTYPE_TCO, CONF_GET_TCOS), Index(index), ZoneID(zone), TCOType(tcoType) {}
};
struct CMD_GetWords : CMD_Conf {
  // 255 asks for the first word; it is also the last word id a dictionary can hold.
  static constexpr uint8_t kFromStart = 255;
  uint8_t m_Index;
  explicit CMD_GetWords(uint8_t index = kFromStart) : CMD_Conf(ROBJTYPE_USERWORD, CONF_GET_WORDS), m_Index(index) {}
};

struct CMD_Base {
  uint8_t m_Cmd;
  uint8_t m_ObjType;
};
struct CMD_BaseState : CMD_Base {
  uint8_t m_StateCmd;
  CMD_BaseState(uint8_t objType, uint8_t stateCmd) : CMD_Base{CMD_STATE, objType}, m_StateCmd(stateCmd) {}
};
struct CMD_BaseTCOState : CMD_BaseState {
  explicit CMD_BaseTCOState(uint8_t stateCmd) : CMD_BaseState(ROBJTYPE_TCO, stateCmd) {}
};
struct CMD_GetTCOIntegralState : CMD_BaseTCOState {
  TCOID m_TCOID;
  explicit CMD_GetTCOIntegralState(const TCOID& id) : CMD_BaseTCOState(STATE_SINGLE), m_TCOID(id) {}
};
struct CMD_GetMarkedTCOIntegralState : CMD_BaseTCOState {
  int16_t m_Index;
  explicit CMD_GetMarkedTCOIntegralState(int16_t index) : CMD_BaseTCOState(STATE_NEXT_MARKED), m_Index(index) {}
};
struct CMD_GetTCOStateCodeList : CMD_BaseTCOState {
  int16_t m_Count;
  TCOID m_Array[kStateBatchSize];
  // Takes at most 16 of the `count` ids.
  CMD_GetTCOStateCodeList(const TCOID* ids, int count);
};
struct CMD_GetMarkedTCOIntegralStateList : CMD_BaseTCOState {
  int16_t m_Count;
  int16_t m_Array[kStateBatchSize];  // indexes received last time; -1: no entry
  // m_Count = the entries before the first -1; the rest of m_Array is -1.
  explicit CMD_GetMarkedTCOIntegralStateList(const int16_t (&indexes)[kStateBatchSize]);
};

struct CMD_GetClock {
  uint8_t m_Cmd = CMD_CLOCK;
  uint8_t m_ClockCmd = CLOCK_GET;
};
struct CMD_SyncroClock {
  uint8_t m_Cmd = CMD_CLOCK;
  uint8_t m_ClockCmd = CLOCK_SET;
  uint32_t m_PackedTime;
  explicit CMD_SyncroClock(uint32_t packedTime) : m_PackedTime(packedTime) {}
};
struct CMD_GetProtocol {
  uint8_t Cmd = CMD_PROTOCOL;
  int16_t Index;  // -1: none saved
  explicit CMD_GetProtocol(int16_t index) : Index(index) {}
};
struct CMD_TCOAction {
  uint8_t Cmd = CMD_TCO_ACTION;
  uint16_t Action;
  ProtocolParams Params;
  TCOID ID;
  CMD_TCOAction(const TCOID& id, uint16_t action, uint16_t userId, bool checkRights)
      : Action(action), Params(MakeActionParams(userId, checkRights)), ID(id) {}
};
struct CMD_TCOGroupAction {
  uint8_t Cmd = CMD_GROUP_ACTION;
  uint16_t Action;
  ProtocolParams Params;
  RObjectNumber ZoneName;
  uint8_t ObjType = ROBJTYPE_ZONE;
  uint8_t Group = 0;
  uint8_t fOnlyAllObjectControl : 1;
  uint8_t Reserved : 7;
  CMD_TCOGroupAction(const RObjectNumber& zone, uint16_t action, uint16_t userId, bool checkRights)
      : Action(action), Params(MakeActionParams(userId, checkRights)), ZoneName(zone), fOnlyAllObjectControl(0), Reserved(0) {}
};

static_assert(sizeof(CMD_GetVersion) == 1 && sizeof(CMD_GetStateWord) == 1, "CMD 0x80/0x81");
static_assert(sizeof(CMD_Conf) == 3 && sizeof(CMD_GetZones) == 5 && sizeof(CMD_GetParZoneTCOs) == 10 && sizeof(CMD_GetWords) == 4,
              "CMD 0x84");
static_assert(sizeof(CMD_Base) == 2 && sizeof(CMD_BaseState) == 3 && sizeof(CMD_GetTCOIntegralState) == 7 &&
                  sizeof(CMD_GetMarkedTCOIntegralState) == 5 && sizeof(CMD_GetTCOStateCodeList) == 69 &&
                  sizeof(CMD_GetMarkedTCOIntegralStateList) == 37,
              "CMD 0x85");
static_assert(sizeof(CMD_GetClock) == 2 && sizeof(CMD_SyncroClock) == 6, "CMD 0x89");
static_assert(sizeof(CMD_GetProtocol) == 3 && sizeof(CMD_TCOAction) == 10 && sizeof(CMD_TCOGroupAction) == 13, "CMD 0x8D-0x8F");

// ---- replies ----

struct RESP_Base {
  uint32_t m_StateWord;  // 0x08: event records waiting; 0x04: marked TCO states waiting
  uint8_t m_Cmd;         // echo of the command byte
  uint16_t m_RetCode;    // _tagTARSKRETCODE; a nonzero code means no payload
  // 0 when the echo is `cmd`, else 0x8004036F.
  int Check(uint8_t cmd) const;
};

struct RESP_GetVersion : RESP_Base {
  uint8_t m_TarskMajor, m_TarskMinor, m_CfgMajor, m_CfgMinor;
  int Check() const { return RESP_Base::Check(CMD_VERSION); }
};

struct RESP_Conf : RESP_Base {
  uint8_t ObjType;
  uint8_t ConfCmd;
  // 0 when command, kind and sub-command echo the request, else -111.
  int Check(const CMD_Conf& request) const;
};
struct RESP_GetZones : RESP_Conf {
  RZone Zone;
  int16_t Index;
};
struct RESP_GetParZonesTCOs : RESP_Conf {
  TCO m_TCO;
  int16_t Index;
};
struct RESP_GetWords : RESP_Conf {
  uint8_t m_ID;
  RUserWordStr m_WordStr;
};

struct RESP_BaseState : RESP_Base {
  uint8_t m_ObjType;
  uint8_t m_StateCmd;
  // The echo check with 0x85 first, then -111 when kind or sub-command differ.
  int Check(uint8_t objType, uint8_t stateCmd) const;
};
struct RESP_BaseTCOState : RESP_BaseState {
  int Check(uint8_t stateCmd) const { return RESP_BaseState::Check(ROBJTYPE_TCO, stateCmd); }
};
struct RESP_GetTCOIntegralState : RESP_BaseTCOState {
  TCOIntegralState m_State;
  // Also -111 when the state is of another TCO than `id`.
  int Check(const TCOID& id) const;
};
struct RESP_GetMarkedTCOIntegralState : RESP_BaseTCOState {
  TCOIntegralState m_State;
  int16_t m_Index;
  int Check() const { return RESP_BaseTCOState::Check(STATE_NEXT_MARKED); }
};
struct RESP_GetTCOStateCodeList : RESP_BaseTCOState {
  int16_t m_Count;
  TCOIntegralStateIndex m_States[kStateBatchSize];
  int Check() const;  // sub-command 7 and m_Count in 0..16
};
struct RESP_GetMarkedTCOIntegralStateList : RESP_BaseTCOState {
  int16_t m_Count;  // 0..16
  TCOIntegralStateIndex m_States[kStateBatchSize];
  int Check() const;  // sub-command 8 and m_Count in 0..16
};

struct RESP_GetClock : RESP_Base {
  uint32_t m_PackedTime;
  int Check() const { return RESP_Base::Check(CMD_CLOCK); }
};
struct RESP_Clock : RESP_Base {
  int Check() const { return RESP_Base::Check(CMD_CLOCK); }
};

// Event records: the header below, then Count records of 16 bytes.
struct RESP_GetProtocol : RESP_Base {
  int16_t Index;  // where the next request continues
  uint8_t Count;
  int Check() const;  // echo 0x8D, else -111
  // The records really present: Count, cut to what a reply of `dataLen` bytes holds.
  int RecordCount(int dataLen) const;
  // Record i (< RecordCount); copied out, as the records follow unaligned.
  ProtocolRecord Record(int i) const;
};

struct RESP_TCOAction : RESP_Base {
  int Check() const;  // echo 0x8E, else -111
};
struct RESP_TCOGroupAction : RESP_Base {
  uint16_t Count;
  int Check() const;  // echo 0x8F, else -111
};

static_assert(sizeof(RESP_Base) == 7 && sizeof(RESP_GetVersion) == 11, "RESP 0x80/0x81");
static_assert(sizeof(RESP_Conf) == 9 && sizeof(RESP_GetZones) == 20 && sizeof(RESP_GetParZonesTCOs) == 49 && sizeof(RESP_GetWords) == 28,
              "RESP 0x84");
static_assert(sizeof(RESP_BaseState) == 9 && sizeof(RESP_GetTCOIntegralState) == 19 && sizeof(RESP_GetMarkedTCOIntegralState) == 21 &&
                  sizeof(RESP_GetTCOStateCodeList) == 203 && sizeof(RESP_GetMarkedTCOIntegralStateList) == 203,
              "RESP 0x85");
static_assert(sizeof(RESP_GetClock) == 11 && sizeof(RESP_Clock) == 7, "RESP 0x89");
static_assert(sizeof(RESP_GetProtocol) == 10 && sizeof(RESP_TCOAction) == 7 && sizeof(RESP_TCOGroupAction) == 9, "RESP 0x8D-0x8F");

#pragma pack(pop)

// The reply record of an assembled frame as R, or null when the frame (by its length byte
// and by the bytes actually held) is too short to hold an R: no field is read past the
// received data.
template <class R>
const R* GetReplyRecord(const uint8_t* packet, int packetLen) {
  if (!packet || packetLen < kFrameOverhead) return nullptr;
  const int dataLen = packet[5];
  if (dataLen + kFrameOverhead > packetLen || dataLen < static_cast<int>(sizeof(R))) return nullptr;
  return RecordOver<R>(packet + kFrameHeaderSize);
}
