#pragma once
#include <json/json.h>

// A request's number: a text of decimal digits (read as far as it goes) or a JSON integer;
// `ok` false for any other type.
long LongOfValue(const Json::Value& value, bool& ok);
