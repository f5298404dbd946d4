#pragma once
// Object types: the keyword ("Name") and display name ("FriendlyName") of each.
#include "VarnelDefine.h"

// Keywords of the detector types 0..9, indexed by type.
extern const char* const RtoTypeNames[kTcoTypeCount];
// Display names of the detector types 0..9, indexed by type; also the word of a
// detector's default name.
extern const char* const TCOTypeNameDictionary[kTcoTypeCount];

// The keyword of a type; null for a type without one.
const char* GetNameRtoType(uint16_t type);
// The display name of a type; null for a type without one.
const char* GetFriendlyNameRtoType(uint16_t type);
