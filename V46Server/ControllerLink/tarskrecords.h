#pragma once
// Packed records that commands, replies and event records carry, laid out byte for byte
// as the controller sends them (little-endian, no gaps).
#include <cstdint>

#pragma pack(push, 1)

struct HardwareID {
  uint8_t Type;
  uint16_t SerialNumber;
  void Init(uint8_t parType, uint16_t parSerialNumber) {
    Type = parType;
    SerialNumber = parSerialNumber;
  }
};
static_assert(sizeof(HardwareID) == 3, "HardwareID");

struct TCOID {
  uint16_t BCP;  // serial number of the owning controller
  uint16_t ID;   // TCO number within the controller
  bool operator==(const TCOID& o) const { return BCP == o.BCP && ID == o.ID; }
  bool operator!=(const TCOID& o) const { return !(*this == o); }
};
static_assert(sizeof(TCOID) == 4, "TCOID");

// A dotted object number of up to six characters in packed decimal: nibbles 0..9 are
// digits, 0xB is '*', 0xA ends the number; Dotmap bit k puts a '.' after position k.
struct RObjectNumber {
  uint8_t Digit[3];
  uint8_t Dotmap;
  void Init() {
    Digit[0] = Digit[1] = Digit[2] = 0xAA;
    Dotmap = 0;
  }
  // Reads a dotted text ("12.3*"): digits and '*' fill the nibbles, '.' marks a dot after
  // the digit before it; anything else ends it. Empty or null: the empty number. Returns
  // the four bytes as a little-endian number.
  long StringToRON(const char* str);
  // The dotted text into `stringnum` (at most `size` bytes with the terminator; 13 hold
  // every number). Returns `stringnum`.
  const char* RONToString(char* stringnum, unsigned size = 13) const;
  // The four bytes as one little-endian number; object numbers compare by it.
  operator long() const {
    return static_cast<long>(static_cast<uint32_t>(Digit[0]) | static_cast<uint32_t>(Digit[1]) << 8 |
                             static_cast<uint32_t>(Digit[2]) << 16 | static_cast<uint32_t>(Dotmap) << 24);
  }
};
static_assert(sizeof(RObjectNumber) == 4, "RObjectNumber");

struct RMessage {
  uint8_t ID : 7;
  uint8_t fDataType : 1;
  uint8_t Text[2];
  uint8_t Data;
};
static_assert(sizeof(RMessage) == 4, "RMessage");

// The object of an event record, read according to the record's ObjectType.
union TarskObject {
  TCOID TCOObject;
  RObjectNumber ZoneObject;
  HardwareID HardwareObject;
  uint16_t UserObject;
  uint16_t RSProgramObject;
  uint16_t TCOGroupObject;
  uint16_t TimeZoneObject;
  uint16_t AccessLevelObject;
  RMessage UserMessage;
  uint8_t Raw[4];
};
static_assert(sizeof(TarskObject) == 4, "TarskObject");

struct RTime {
  uint8_t Hour, Min, Sec, Day, Month, Year, WeekDay, Reserved;
};
static_assert(sizeof(RTime) == 8, "RTime");

struct ProtocolParams {
  uint8_t Type;
  uint16_t Data;
};
static_assert(sizeof(ProtocolParams) == 3, "ProtocolParams");

// One controller event record.
struct ProtocolRecord {
  uint32_t Time;  // packed seconds since 2000-01-01
  uint8_t ObjectType;
  TarskObject ObjectID;
  uint16_t Event;
  ProtocolParams Params;
  uint16_t CRC;  // carried, not verified
  ProtocolRecord();
};
static_assert(sizeof(ProtocolRecord) == 16, "ProtocolRecord");

struct TCOIntegralState {
  TCOID m_TCOId;
  uint16_t m_State;  // 0 = no state read yet
  uint16_t m_AlarmMessageCode;
  uint16_t m_ReadyForRestore;
};
static_assert(sizeof(TCOIntegralState) == 10, "TCOIntegralState");

struct TCOIntegralStateIndex {
  TCOIntegralState m_State;
  int16_t m_Index;
};
static_assert(sizeof(TCOIntegralStateIndex) == 12, "TCOIntegralStateIndex");

#pragma pack(pop)
