/*
 * Reads a number from a request value: decimal text through strtol, or a JSON integer; any other
 * type gives 0 with ok false.
 */
#include "valuetolong.h"

#include <cstdlib>

long LongOfValue(const Json::Value& value, bool& ok) {
  if (value.isString()) {
    ok = true;
    return std::strtol(value.asCString(), nullptr, 10);
  }
  if (value.type() == Json::intValue || value.type() == Json::uintValue) {
    ok = true;
    return static_cast<long>(value.asInt64());
  }
  ok = false;
  return 0;
}
