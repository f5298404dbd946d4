#pragma once
// What the console checks in a field before it sends it: the forms the server stores as
// they are, so that a value typed in another form never reaches the server as another one.
#include <QString>

// Decimal digits only, without sign, blanks or a leading zero, within [low, high]:
// "04660" and "+4660" are not the number 4660.
bool IsPlainNumber(const QString& text, qint64 low, qint64 high);
// A TCP or UDP port: 1 to 65535.
bool PortInRange(const QString& text);
// A controller's serial number: 1 to 65535, as a port.
bool IsControllerNumber(const QString& text);
// The length of the text in bytes as the server stores it (UTF-8).
int Utf8Bytes(const QString& text);
