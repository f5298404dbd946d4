#include "keyedlist.h"

#include <string>

#include "jsonframe.h"

namespace JsonFrame {

void ForEachEntry(const Json::Value& list, const std::function<void(const Json::Value& entry)>& fn) {
  if (!IsObject(list)) return;
  const Json::ArrayIndex count = list.size();
  for (Json::ArrayIndex i = 0; i < count; ++i) fn(Member(list, std::to_string(i).c_str()));
}

Json::Value& AppendEntry(Json::Value& list, Json::Value entry) {
  Json::Value& slot = list[std::to_string(list.size())];
  slot = std::move(entry);
  return slot;
}

}  // namespace JsonFrame
