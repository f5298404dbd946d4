#pragma once
// The protocol's lists are JSON objects keyed "0", "1", ... (never arrays): one way of
// reading and of writing them, for every program.
#include <functional>
#include <json/json.h>

namespace JsonFrame {

// Calls `fn` with each entry of a keyed list, in the order the protocol reads them: the
// members "0", "1", ... up to one less than the number of members the list holds. A list
// that is no object (missing, null, an array, a text) has no entries; a key of that range
// the list lacks gives a null entry, one whose every member counts as missing.
void ForEachEntry(const Json::Value& list, const std::function<void(const Json::Value& entry)>& fn);

// The first entry that `match` accepts, in the order ForEachEntry reads them; null when
// none does. A key the list lacks (or a null entry) is never found.
const Json::Value* FindEntry(const Json::Value& list, const std::function<bool(const Json::Value& entry)>& match);
Json::Value* FindEntry(Json::Value& list, const std::function<bool(const Json::Value& entry)>& match);

// Stores `entry` under the next key of `list`, an object or null ("0" when it holds
// nothing; null becomes an object), and returns the stored entry.
Json::Value& AppendEntry(Json::Value& list, Json::Value entry);

}  // namespace JsonFrame
