#pragma once
// One way of writing and reading the JSON texts of the system, shared by every program.
#include <json/json.h>
#include <string>

namespace JsonFrame {

// The two bytes that end every frame on a client connection.
constexpr unsigned char kMarkEnd0 = 0xF8;
constexpr unsigned char kMarkEnd1 = 0xEF;

// Styled text: "{" and a line feed first, "}" and a line feed last, members sorted,
// three-blank indentation, UTF-8 kept as it is (not escaped).
std::string StyledText(const Json::Value& value);

// StyledText followed by the end mark.
std::string Frame(const Json::Value& value);

// Parses a JSON text with comments allowed. Never throws; false on any error.
bool Parse(const char* begin, const char* end, Json::Value& out, std::string* errors = nullptr);
bool Parse(const std::string& text, Json::Value& out, std::string* errors = nullptr);

// Type-checked access: a missing or wrong-typed member counts as missing.
bool IsObject(const Json::Value& v);
const Json::Value& Member(const Json::Value& obj, const char* key);
// The value when it is a string; otherwise (a number, a boolean, an array, an object or
// null) `def`: a value of the wrong type is missing, never converted.
std::string StringOf(const Json::Value& value, const std::string& def = std::string());
// The member when it is a string; otherwise (missing or of another type) `def`.
std::string GetString(const Json::Value& obj, const char* key, const std::string& def = std::string());
bool HasString(const Json::Value& obj, const char* key);

}  // namespace JsonFrame
