#pragma once
// The protocol's lists: JSON objects whose entries stand under the keys "0", "1", "2", ...
// in order (the protocol sends no arrays).
#include <json/json.h>
#include <string>
#include <utility>

#include "jsonframe.h"

namespace JsonFrame {

// Calls `fn(entry)` for the keys "0" to "n-1" in turn, n the number of members of `list`;
// an entry missing under its key is null. Nothing when `list` is not an object.
template <typename Fn>
void ForEachKeyed(const Json::Value& list, Fn&& fn) {
  if (!IsObject(list)) return;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) fn(Member(list, std::to_string(i).c_str()));
}

// Puts `entry` into `list` under the next key: the number of members `list` holds.
inline void AppendKeyed(Json::Value& list, Json::Value entry) { list[std::to_string(list.size())] = std::move(entry); }

}  // namespace JsonFrame
