#pragma once
// Bounds on the shape of JSON that comes from a peer and on what a reply may give back of
// it, so that no message costs more than a small multiple of its own size.
#include <json/json.h>
#include <cstddef>

namespace JsonFrame {

// True when the JSON text nests at most `maxDepth` arrays and objects deep and holds at
// most `maxValues` values (0: any number). Strings and comments are skipped the way the
// JSON reader skips them, so what they hold is not counted. One pass, nothing allocated.
bool ShapeWithin(const char* begin, const char* end, int maxDepth, size_t maxValues);

// True when the styled text of `value` takes at most about `maxBytes` bytes. Stops as
// soon as the bound is passed, so the cost is bounded by `maxBytes`, not by the value.
bool StyledSizeWithin(const Json::Value& value, size_t maxBytes);

}  // namespace JsonFrame
