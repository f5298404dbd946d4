#include "jsonbounds.h"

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

bool StyledSizeWithin(const Json::Value& value, size_t maxBytes) {
  SizeBudget budget{maxBytes};
  return FitsStyled(value, 0, budget);
}

}  // namespace JsonFrame
