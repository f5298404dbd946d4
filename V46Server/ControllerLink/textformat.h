#pragma once
// printf-style formatting of short texts made for every event. snprintf costs a fraction
// of QString::asprintf. The C library's conversions of integers and strings do not depend
// on the locale; floating-point ones do (a decimal comma), so those stay with Qt.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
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

// The values as "%02d" writes each, joined by `separator`: the date and time fields made
// for every event.
inline std::string TwoDigitFields(std::initializer_list<unsigned> values, char separator) {
  std::string text;
  for (const unsigned value : values) {
    if (!text.empty()) text += separator;
    if (value >= 100) {
      text += std::to_string(value);
      continue;
    }
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  }
  return text;
}
