#pragma once
// Short texts of the server itself. They are Windows-1251 texts in origin; none holds a
// character that the conversion to UTF-8 would drop, so they are kept here as the UTF-8
// bytes that the conversion gives and that the server sends.

extern const char* const sYesConnect;  // "CONNECT" of a connected controller
extern const char* const sNotConnect;  // "CONNECT" of a controller without link
extern const char* const sZoneStr;     // zone prefix in protocol lines
extern const char* const sVideoStr;    // display name of type 10
extern const char* const sZoneStr1;    // display name of type 32
extern const char* const sAreaStr;     // display name of type 33
