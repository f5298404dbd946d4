#pragma once
// Bounds on the shape of JSON that comes from a peer and on what a reply may give back of
// it, so that no message costs more than a small multiple of its own size.
#include <json/json.h>
#include <cstddef>
#include <initializer_list>

namespace JsonFrame {

// True when the JSON text nests at most `maxDepth` arrays and objects deep and holds at
// most `maxValues` values (0: any number). Strings and comments are skipped the way the
// JSON reader skips them, so what they hold is not counted. One pass, nothing allocated.
bool ShapeWithin(const char* begin, const char* end, int maxDepth, size_t maxValues);

// The members named in `keys` of the JSON object text that are texts of its top level (at
// most 256 bytes each), the rest of the text skipped unbuilt: what names a frame too large
// to be parsed. Escapes are read as JSON reads them.
Json::Value TopLevelTexts(const char* begin, const char* end, std::initializer_list<const char*> keys);

// True when the styled text of `value` takes at most about `maxBytes` bytes. Stops as
// soon as the bound is passed, so the cost is bounded by `maxBytes`, not by the value.
bool StyledSizeWithin(const Json::Value& value, size_t maxBytes);

}  // namespace JsonFrame
