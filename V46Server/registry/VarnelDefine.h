#pragma once
// Record layouts of the object vocabulary: object types, states, events, actions and the
// tables that tie each object type to its lists. The state record is also stored inside
// every registry object, so its layout is part of the object file.
#include <cstdint>

// Object types: 0..9 are the controller's detector (TCO) types.
enum RtoObjectType : uint16_t {
  RTO_TYPE_NOT = 0,
  RTO_TYPE_ALARM = 1,
  RTO_TYPE_PANIC = 2,
  RTO_TYPE_FIRE = 3,
  RTO_TYPE_TECHNO = 4,
  RTO_TYPE_ED = 5,
  RTO_TYPE_AP = 6,
  RTO_TYPE_TERMINAL = 7,
  RTO_TYPE_SLUICE = 8,
  RTO_TYPE_ASPT = 9,
  RTO_TYPE_VIDEO = 10,
  RTO_TYPE_ZONE = 32,
  RTO_TYPE_AREA = 33,
};
constexpr unsigned kTcoTypeCount = 10;  // detector types 0..9

// Classes of states and events.
enum RtoClass : uint8_t {
  RTO_CLASS_NORMAL = 0,
  RTO_CLASS_TROUBLE = 1,
  RTO_CLASS_ALARM = 2,
  RTO_CLASS_FIRE = 3,
  RTO_CLASS_UNDEFINED = 255,  // only in the end row of a state list
};

constexpr uint16_t kRtoListEnd = 0xFFFF;  // ID of the end row of a state list or the event table

#pragma pack(push, 1)
struct RTOStateDataStruct32 {
  uint16_t ID;             // type * 256 + n, or 0..4 for the common states
  uint8_t Type;            // class, sent as "RtoStateType"
  char Name[64];           // keyword, NUL-terminated
  char FriendlyName[128];  // display text, UTF-8, NUL-terminated
};
static_assert(sizeof(RTOStateDataStruct32) == 195, "state record layout");

struct RTOEventDataStruct {
  uint16_t ID;               // object event id
  uint8_t Type;              // class
  const char* FriendlyName;  // UTF-8
};
static_assert(sizeof(RTOEventDataStruct) == 3 + sizeof(const char*), "event row layout");
#pragma pack(pop)

// In-memory tables only: kept at natural alignment so that their pointers are aligned.
struct RTOActionDataStruct {
  uint16_t ID;  // 0 ends a list
  const char* FriendlyName;
};

struct RTOTypesToStationList {
  uint16_t typeRto;  // 0 ends the table
  const RTOStateDataStruct32* pTableStates;
};

struct RTOTypesToActionsList {
  uint16_t typeRto;  // 0 ends the table
  const RTOActionDataStruct* pTableActions;
};
