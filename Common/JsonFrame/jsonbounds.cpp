#include "jsonbounds.h"

#include <algorithm>
#include <memory>
#include <string>

namespace JsonFrame {

namespace {

// Past the closing quote of a string whose opening quote is just before `p`.
const char* SkipString(const char* p, const char* end) {
  while (p < end) {
    const char c = *p++;
    if (c == '\\') ++p;
    else if (c == '"') return p;
  }
  return end;
}

// Past a comment whose "/" is just before `p`: "/*" to "*/", "//" to the end of the line
// (a carriage return ends it too, as for the JSON reader). A lone "/" is left to the
// reader, which refuses it.
const char* SkipComment(const char* p, const char* end) {
  if (p >= end) return end;
  if (*p == '*') {
    for (++p; p + 1 < end; ++p)
      if (p[0] == '*' && p[1] == '/') return p + 2;
    return end;
  }
  if (*p == '/') {
    while (p < end && *p != '\n' && *p != '\r') ++p;
  }
  return p;
}

struct SizeBudget {
  size_t left;
  // Takes `n` bytes; false once the budget is spent.
  bool Take(size_t n) {
    if (n > left) {
      left = 0;
      return false;
    }
    left -= n;
    return true;
  }
};

constexpr size_t kIndent = 3;

// Each value on a line of its own, indented by its depth, with its key, quotes and comma.
bool FitsStyled(const Json::Value& value, size_t depth, SizeBudget& budget) {
  if (!budget.Take(depth * kIndent + 4)) return false;
  switch (value.type()) {
    case Json::stringValue: {
      const char* b = nullptr;
      const char* e = nullptr;
      value.getString(&b, &e);
      return budget.Take(static_cast<size_t>(e - b) + 2);
    }
    case Json::objectValue:
      for (auto it = value.begin(); it != value.end(); ++it) {
        const char* keyEnd = nullptr;
        const char* key = it.memberName(&keyEnd);
        if (!budget.Take(static_cast<size_t>(keyEnd - key) + 5)) return false;
        if (!FitsStyled(*it, depth + 1, budget)) return false;
      }
      return true;
    case Json::arrayValue:
      for (const Json::Value& element : value)
        if (!FitsStyled(element, depth + 1, budget)) return false;
      return true;
    default:
      return budget.Take(24);  // the longest number
  }
}

}  // namespace

bool ShapeWithin(const char* p, const char* end, int maxDepth, size_t maxValues) {
  int depth = 0;
  size_t values = 1;
  while (p < end) {
    switch (*p++) {
      case '"':
        p = SkipString(p, end);
        break;
      case '/':
        p = SkipComment(p, end);
        break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        [[fallthrough]];
      case ',':
        if (maxValues != 0 && ++values > maxValues) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

namespace {

constexpr size_t kMostNameBytes = 256;

// The closing quote of a string whose opening quote is just before `p`; null when none.
const char* ClosingQuote(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p == '"') return p;
    if (*p == '\\' && ++p == end) break;
  }
  return nullptr;
}

// The text of a JSON string's raw content, as JSON reads it.
bool Unescaped(const char* begin, const char* end, std::string& text) {
  if (std::find(begin, end, '\\') == end) {
    text.assign(begin, end);
    return true;
  }
  const std::string quoted = '"' + std::string(begin, end) + '"';
  Json::Value value;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(quoted.data(), quoted.data() + quoted.size(), &value, nullptr) || !value.isString()) return false;
  text = value.asString();
  return true;
}

}  // namespace

Json::Value TopLevelTexts(const char* p, const char* end, std::initializer_list<const char*> keys) {
  Json::Value found(Json::objectValue);
  // At the top level: a member's name, its colon, its value, then a comma or the end.
  enum { kName, kColon, kValue, kAfter } at = kAfter;
  int depth = 0;
  std::string name;
  while (p < end) {
    const char c = *p++;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '/') {
      p = SkipComment(p, end);
      continue;
    }
    const bool top = depth == 1;
    if (c == '"') {
      const char* close = ClosingQuote(p, end);
      if (!close) break;
      const char* from = p;
      p = close + 1;
      if (!top) continue;
      const bool kept = static_cast<size_t>(close - from) <= kMostNameBytes;
      if (at == kName) {
        if (!kept || !Unescaped(from, close, name)) name.clear();
        at = kColon;
      } else if (at == kValue) {
        std::string text;
        for (const char* key : keys)
          if (kept && name == key && Unescaped(from, close, text)) found[key] = text;
        at = kAfter;
      }
      continue;
    }
    if (c == '{' || c == '[') {
      if (top && at == kValue) at = kAfter;
      if (++depth == 1) at = c == '{' ? kName : kAfter;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (top && c == ':' && at == kColon) {
      at = kValue;
    } else if (top && c == ',') {
      at = kName;
    } else if (top && at == kValue) {
      at = kAfter;  // a number, true, false or null
    }
  }
  return found;
}

bool StyledSizeWithin(const Json::Value& value, size_t maxBytes) {
  SizeBudget budget{maxBytes};
  return FitsStyled(value, 0, budget);
}

}  // namespace JsonFrame
