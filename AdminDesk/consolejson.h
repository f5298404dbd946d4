#pragma once
// Reading the members of the server's messages as the console shows them.
#include <QString>
#include <cstdlib>
#include <json/json.h>
#include <string>

#include "jsonframe.h"

// The member as text; a missing or wrong-typed member gives the empty text.
inline QString Text(const Json::Value& obj, const char* key) {
  return QString::fromStdString(JsonFrame::GetString(obj, key));
}

// The member read as C atoi reads decimal text: text that is no number gives 0.
inline int AtoiMember(const Json::Value& obj, const char* key) {
  return std::atoi(JsonFrame::GetString(obj, key).c_str());
}

// The member `index` of a list object keyed "0", "1", ...
inline const Json::Value& Entry(const Json::Value& list, Json::ArrayIndex index) {
  return JsonFrame::Member(list, std::to_string(index).c_str());
}

// The number of entries of a list object; 0 when it is missing or no object.
inline Json::ArrayIndex EntryCount(const Json::Value& list) { return JsonFrame::IsObject(list) ? list.size() : 0; }

// Entry `index` of a list of decimal texts, read as atoi reads it.
inline int AtoiEntry(const Json::Value& list, Json::ArrayIndex index) {
  return std::atoi(JsonFrame::GetString(list, std::to_string(index).c_str()).c_str());
}
