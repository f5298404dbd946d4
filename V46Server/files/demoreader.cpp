/*
 * Splits a demo text into JSON objects by scanning past comments and stray text. Each object's
 * closing brace is found by counting depth outside strings and comments, and only that span is
 * parsed.
 */
#include "demoreader.h"

#include "jsonframe.h"

namespace {

// Index after a comment starting at i ("/*...*/" or "//...\n"), or i when none starts there.
int SkipComment(const QByteArray& t, int i) {
  // A lone '/' or a '/' at the last byte starts no comment.
  if (i + 1 >= t.size() || t[i] != '/') return i;
  if (t[i + 1] == '*') {
    const int end = t.indexOf("*/", i + 2);
    // An unclosed comment runs to the end of the text.
    return end < 0 ? t.size() : end + 2;
  }
  if (t[i + 1] == '/') {
    const int end = t.indexOf('\n', i + 2);
    return end < 0 ? t.size() : end + 1;
  }
  return i;
}

// Index after the brace that closes the object opened at `start`, or -1.
int MatchingBrace(const QByteArray& t, int start) {
  int depth = 0;
  for (int i = start; i < t.size();) {
    const int after = SkipComment(t, i);
    if (after != i) {
      i = after;
      continue;
    }
    const char c = t[i];
    if (c == '"') {
      // Inside a string a backslash skips the next byte, so an escaped quote does not end it, and
      // braces within strings are not counted.
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return i + 1;
    ++i;
  }
  return -1;
}

}  // namespace

std::vector<Json::Value> ReadDemoRecords(const QByteArray& text) {
  std::vector<Json::Value> records;
  int i = 0;
  while (i < text.size()) {
    const int after = SkipComment(text, i);
    if (after != i) {
      i = after;
      continue;
    }
    if (text[i] != '{') {
      ++i;
      continue;
    }
    const int end = MatchingBrace(text, i);
    // An object whose braces never close ends the reading, and the records found before it are
    // kept.
    if (end < 0) break;
    Json::Value record;
    if (!JsonFrame::Parse(text.constData() + i, text.constData() + end, record) || !record.isObject()) break;
    records.push_back(record);
    i = end;
  }
  return records;
}
