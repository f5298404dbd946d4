#pragma once
// Translation between the controller's codes (TCO states, events, actions) and the object
// vocabulary that the server's clients speak. The tables are constant: nothing locks.
#include <cstdint>

#include "VarnelDefine.h"

struct RTO_V46StateComplianceDataStruct {
  uint16_t RTOID;  // object state id
  uint16_t V46ID;  // controller state code
};
struct RTO_V46EventComplianceDataStruct {
  uint16_t RTOID;  // object event id
  uint16_t V46ID;  // controller event code
};
struct RTO_V46ActionComplianceDataStruct {
  uint16_t RTOID;  // object action id
  uint16_t V46ID;  // controller action code
};
static_assert(sizeof(RTO_V46StateComplianceDataStruct) == 4, "state pair layout");
static_assert(sizeof(RTO_V46EventComplianceDataStruct) == 4, "event pair layout");
static_assert(sizeof(RTO_V46ActionComplianceDataStruct) == 4, "action pair layout");

// State and event pairs end with {0xFFFF, 0xFFFF}, action pairs with {0, 0}.
extern const RTO_V46StateComplianceDataStruct RTO_V46StateComplianceList[];
extern const RTO_V46EventComplianceDataStruct RTO_V46EventComplianceList[];
extern const RTO_V46ActionComplianceDataStruct RTO_V46ActionComplianceList[];

// The lookups of the controller thread; CBcp offers them as its own static members.
struct BcpCodeMaps {
  // Object state id of a controller state code; 0 when there is none.
  static uint16_t CompileToRtoStatus(uint16_t tcoState);
  // Object event id of a controller event code; 0 when there is none.
  static uint16_t CompileToRtoEvent(uint16_t tcoEvent);
  // Controller action code of an object action id; 0 when there is none.
  static uint16_t CompileRtoActionToTcoAction(uint16_t actIdRto);
  // Vocabulary entry of an object state id, or udefStat.
  static const RTOStateDataStruct32* GetRtoState(uint16_t RtoStatus);
  // Vocabulary entry of an object event id, or the first row of the event table.
  static const RTOEventDataStruct* GetRtoEventDescription(uint16_t RtoEvent);
};
