#pragma once
// The object events: id, class and text of every event a client can receive, and the
// lookup of an event by its id.
#include "VarnelDefine.h"

// Event 7 is the one sent when an operator accepts an alarm.
constexpr uint16_t kRtoEventAccepted = 7;

// Rows in table order, closed by the row with ID 0xFFFF; row 0 (event 0) is the
// description of an id the table does not hold.
extern const RTOEventDataStruct RtoEventStringArray[];

// The first row with the id; row 0 when there is none.
const RTOEventDataStruct& FindRtoEvent(uint16_t id);
