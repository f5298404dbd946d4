/*
 * Writes the styled text of a JSON value into one string by recursion. AppendValue writes scalars
 * and objects, AppendQuoted escapes strings and member names, and AppendStyled starts at depth 0
 * on a line already begun. When an array turns up at any depth, AppendStyled takes back everything
 * written so far.
 */
#include "styledwriter.h"

#include <charconv>

namespace JsonFrame {

namespace {

constexpr size_t kIndent = 3;

template <class Number>
void AppendNumber(Number n, std::string& out) {
  // 24 characters hold any 64-bit integer; the longest, the smallest signed value, takes 20.
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, done.ptr);
}

void NewLine(size_t depth, std::string& out) {
  out.push_back('\n');
  out.append(depth * kIndent, ' ');
}

// `indented`: the line is begun already (the top of the text), so an object opens on it.
bool AppendValue(const Json::Value& value, size_t depth, bool indented, std::string& out) {
  switch (value.type()) {
    case Json::nullValue:
      out.append("null");
      return true;
    case Json::intValue:
      AppendNumber(value.asLargestInt(), out);
      return true;
    case Json::uintValue:
      AppendNumber(value.asLargestUInt(), out);
      return true;
    case Json::realValue:
      // Doubles use the library's own formatting so that their text matches the library writer's.
      out.append(Json::valueToString(value.asDouble()));
      return true;
    case Json::booleanValue:
      out.append(value.asBool() ? "true" : "false");
      return true;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end)) AppendQuoted(begin, end, out);  // else as the library: nothing
      return true;
    }
    // Array layout is not reproduced; false unwinds to AppendStyled, which undoes the partial
    // text.
    case Json::arrayValue:
      return false;
    case Json::objectValue:
      break;
  }
  if (value.empty()) {
    out.append("{}");
    return true;
  }
  // A nested object opens on its own line at its parent's depth: for {"a":{"b":"2"}}, "a" : is
  // followed by a line feed, three blanks and "{", with "b" six blanks in.
  if (!indented) NewLine(depth, out);
  out.push_back('{');
  bool first = true;
  // The library's member order is already sorted by name, so no sorted copy is made.
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out.push_back(',');
    first = false;
    NewLine(depth + 1, out);
    const char* end = nullptr;
    const char* name = it.memberName(&end);
    AppendQuoted(name, end, out);
    out.append(" : ");
    if (!AppendValue(*it, depth + 1, false, out)) return false;
  }
  NewLine(depth, out);
  out.push_back('}');
  return true;
}

}  // namespace

void AppendQuoted(const char* begin, const char* end, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* plain = begin;
  for (const char* c = begin; c != end; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    // Bytes from 0x20 up pass unchanged, UTF-8 sequences included, and each unescaped run is
    // copied in a single append.
    if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
    out.append(plain, c);
    plain = c + 1;
    switch (ch) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        const char hex[] = {'\\', 'u', '0', '0', kHex[ch >> 4], kHex[ch & 0xF]};
        out.append(hex, sizeof hex);
      }
    }
  }
  out.append(plain, end);
  out.push_back('"');
}

bool AppendStyled(const Json::Value& value, std::string& out) {
  const size_t before = out.size();
  if (AppendValue(value, 0, true, out)) return true;
  // An array anywhere inside discards everything this call appended.
  out.resize(before);
  return false;
}

}  // namespace JsonFrame
