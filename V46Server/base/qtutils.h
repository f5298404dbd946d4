#pragma once
// Small file-system helpers of the server.
#include <QString>
#include <string>

// Creates `path` with every missing component; each directory created gets mode 0750.
bool MakeServerDir(const QString& path);
// True when `name` may become one component of a path: not empty, no "/" or "\",
// not "." or "..", no control characters.
bool IsPlainFileName(const QString& name);
// Current local date and time in the given Qt format.
QString NowText(const char* format);
// Compares two secrets in time that does not depend on where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);
