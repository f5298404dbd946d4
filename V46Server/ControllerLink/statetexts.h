#pragma once
// Texts of the controller's TCO state codes, by way of the ROM texts.
#include <cstdint>

struct StateStringRecord {
  uint16_t code;       // controller state code; 0xFFFF ends the table
  uint16_t fullText;   // ROM text number of the full text
  uint16_t shortText;  // ROM text number of the short text
  uint16_t flags;      // flag bits, informative
  uint16_t stateClass; // 0..15, informative
};
static_assert(sizeof(StateStringRecord) == 10, "state text row layout");

extern const StateStringRecord StateStringArray[];

constexpr unsigned kDefaultStateText = 27;  // text of a state without its own

// The ROM text (UTF-8) of a controller state code, full or short; the default text when
// the code has no row or its text is empty. The last argument is not used.
const char* GetStateString(uint16_t state, bool full, bool fcustomstatepossible);
