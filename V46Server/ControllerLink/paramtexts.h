#pragma once
// Texts of the parameter of a controller event record (its type and its 16-bit value)
// and of the areas of a detector loop.
#include <QString>
#include <cstdint>

constexpr int kParamTextMaxChars = 63;
constexpr int kParamTextMaxBytes = 127;

// The ROM text (UTF-8) of an area 0..20; the empty text for any other area.
const char* GetBCPTrainAreaName(unsigned area);
// The text of an event parameter {Type, Data}, at most 63 characters and 127 UTF-8
// bytes; the empty text for a type without one.
void GetProtocolParamsString(uint8_t type, uint16_t data, QString& qProtParam);
