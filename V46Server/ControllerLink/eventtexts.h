#pragma once
// Texts of the controller's event codes, by way of the ROM texts.
#include <QString>
#include <cstdint>

struct EventStringRecord {
  uint16_t code;       // controller event code; 0xFFFF ends the table
  uint16_t fullText;   // ROM text number of the full text
  uint16_t shortText;  // ROM text number of the short text
  uint16_t eventClass; // 0..4, informative
};
static_assert(sizeof(EventStringRecord) == 8, "event text row layout");

extern const EventStringRecord EventStringArray[];

constexpr unsigned kDefaultEventText = 208;  // text of an event without its own

// The text of a controller event code (the full or the short one); the default text
// when the code has no row or its text is empty. The last argument is not used.
void GetEventString(uint16_t event, bool full, bool fcustomeventpossible, QString& outStr);
