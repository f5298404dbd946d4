#pragma once
// Reading the members of the server's messages as the console shows them.
#include <QString>
#include <cstdlib>
#include <json/json.h>
#include <string>

#include "jsonframe.h"
#include "keyedlist.h"

// The member as text; a missing or wrong-typed member gives the empty text.
inline QString Text(const Json::Value& obj, const char* key) {
  return QString::fromStdString(JsonFrame::GetString(obj, key));
}

// A text value read as C atoi reads decimal text: text that is no number, or a value that
// is no text, gives 0.
inline int Atoi(const Json::Value& value) { return std::atoi(JsonFrame::StringOf(value).c_str()); }

// The member read as Atoi reads a value.
inline int AtoiMember(const Json::Value& obj, const char* key) { return Atoi(JsonFrame::Member(obj, key)); }
