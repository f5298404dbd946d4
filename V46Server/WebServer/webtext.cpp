/*
 * Text helpers for HTML answers: HtmlEscape makes text safe to place inside markup and attribute
 * quotes, and AscTimeUtc formats a time for the Date header.
 */
#include "webtext.h"

#include <algorithm>
#include <cstdio>

std::string HtmlEscape(const std::string& text) {
  std::string out;
  // The input length is only a lower bound; each entity adds up to five more characters.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string AscTimeUtc(std::time_t when) {
  // Fixed English names: the process locale must not change the header.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[64];
  // %3d pads the day with a space, so the 4th gives "Dec  4", keeping 24 characters; the modulos
  // keep the indexes inside the tables.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[utc.tm_wday % 7],
                kMonths[utc.tm_mon % 12], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                utc.tm_year + 1900);
  return text;
}
