#pragma once
// Names of the controller's hardware (device) types and of single devices.
#include <QString>

constexpr unsigned kHardwareTypeCount = 53;  // types 0..52; type 1 is the controller

extern const char* const HWTNames[kHardwareTypeCount];

// The name of a hardware type; "СУ тип [%u]" for a type without one.
void GetHardwareTypeName(unsigned HWT, QString& str);
// A device as "<type name> N<serial>".
QString GetHardwareStringName(unsigned HWT, unsigned serialNumber);
// A device as "<type name> №<serial, five digits>".
QString GetHardwareName(unsigned HWT, unsigned serialNumber);
// The name of a custom text: the fixed text "Имя ????" for any number.
const char* GetRCustomStringName(unsigned pos);
