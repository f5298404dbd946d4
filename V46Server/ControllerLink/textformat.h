#pragma once
// printf-style formatting of short texts made for every event. snprintf costs a fraction
// of QString::asprintf. The C library's conversions of integers and strings do not depend
// on the locale; floating-point ones do (a decimal comma), so those stay with Qt.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, n <= 0 ? 0 : std::min(static_cast<size_t>(n), sizeof text - 1));
}

// Format's text read as UTF-8 (the ROM texts are).
template <typename... Args>
QString FormatText(const char* format, Args... args) {
  return QString::fromStdString(Format(format, args...));
}
