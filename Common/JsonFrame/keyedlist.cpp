/*
 * Reads and writes the protocol's keyed lists: ForEachEntry walks the keys "0" up to one less than
 * the member count, the non-const FindEntry reuses the const search, and AppendEntry stores under
 * the key equal to the current member count.
 */
#include "keyedlist.h"

#include <string>

#include "jsonframe.h"

namespace JsonFrame {

void ForEachEntry(const Json::Value& list, const std::function<void(const Json::Value& entry)>& fn) {
  if (!IsObject(list)) return;
  // The member count decides the range, not the highest key: {"0":"a","x":1} gives two calls, the
  // second with a null entry.
  const Json::ArrayIndex count = list.size();
  for (Json::ArrayIndex i = 0; i < count; ++i) fn(Member(list, std::to_string(i).c_str()));
}

const Json::Value* FindEntry(const Json::Value& list, const std::function<bool(const Json::Value& entry)>& match) {
  if (!IsObject(list)) return nullptr;
  const Json::ArrayIndex count = list.size();
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& entry = Member(list, std::to_string(i).c_str());
    // Null entries, keys the list lacks among them, are skipped, so a caller is never handed a
    // missing entry to change.
    if (!entry.isNull() && match(entry)) return &entry;
  }
  return nullptr;
}

Json::Value* FindEntry(Json::Value& list, const std::function<bool(const Json::Value& entry)>& match) {
  // The list is the caller's to change; only the search is shared.
  return const_cast<Json::Value*>(FindEntry(static_cast<const Json::Value&>(list), match));
}

Json::Value& AppendEntry(Json::Value& list, Json::Value entry) {
  // A null list has size 0, so its first entry goes under "0" and operator[] turns it into an
  // object.
  Json::Value& slot = list[std::to_string(list.size())];
  slot = std::move(entry);
  return slot;
}

}  // namespace JsonFrame
