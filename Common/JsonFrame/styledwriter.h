#pragma once
// The styled text of a JSON value written straight into a string, byte for byte as the
// library's stream writer writes it with three-blank indentation, UTF-8 kept and no
// comments (members sorted, a nested object opened on a line of its own), without the
// stream, the sorted copy of the member names and the lookup of each member that the
// library's writer makes: the writer was most of the cost of every event and answer.
#include <json/json.h>
#include <string>

namespace JsonFrame {

// Appends the text to `out` and returns true; returns false with `out` as it was for a
// value that holds an array, whose layout the library decides by the lengths of its items
// (the caller then uses the library's writer).
bool AppendStyled(const Json::Value& value, std::string& out);

// Appends a text in quotes as the styled text writes a string value: the quote, the
// backslash and the control characters escaped, every other byte as it is.
void AppendQuoted(const char* begin, const char* end, std::string& out);
inline void AppendQuoted(const std::string& text, std::string& out) { AppendQuoted(text.data(), text.data() + text.size(), out); }

}  // namespace JsonFrame
