#pragma once
// The object actions of every object type and the result texts of the controller's
// return codes for an action.
#include "VarnelDefine.h"
#include "tarskretcodes.h"

struct ActionsReturnCodes {
  TARSKRETCODE rCode;
  int code;             // the same number as rCode
  const char* strCode;  // result text; null ends the table
};

// One row per object type that has actions, in table order; typeRto 0 ends it.
extern const RTOTypesToActionsList RTO_Types_To_ActionsList[];
extern const ActionsReturnCodes RTO_ActionsReturnCodes[];

// The actions of a type, up to the row with ID 0; null when the type has none.
const RTOActionDataStruct* FindRtoActionList(uint16_t type);
// The "result" text of a return code; "Error" for a code without a row.
const char* ActionReturnCodeText(int code);
// The "result" of a command for an object that is no longer in its controller's
// configuration: the server does not send it, since the controller may now hold another
// device under the same number.
extern const char* const kNotExistingObjectResult;
