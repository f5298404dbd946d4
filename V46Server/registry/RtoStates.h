#pragma once
// The object states: one list per object type, each closed by an end row, and the
// lookup of a state by its id.
#include "VarnelDefine.h"

// The type lists in walking order (zones with the common list first); a row with
// typeRto 0 ends it.
extern const RTOTypesToStationList RTO_Types_To_StateList[];
// The entry of an id that no list holds.
extern const RTOStateDataStruct32 udefStat;

// The first entry with the id, walking the lists in table order; udefStat when none
// holds it (the end rows never match).
const RTOStateDataStruct32& FindRtoState(uint16_t id);
