#pragma once
// Controller serial numbers as they come from the console, checked the same way wherever
// one enters the fleet (add, edit, renumber).
#include <json/json.h>
#include <cstdint>
#include <optional>

// The serial number a value gives: a decimal number from 1 to 65535, either a text of
// digits only (no sign, blank or leading zero) or a JSON integer. Anything else gives none.
std::optional<uint16_t> SerialNumberOf(const Json::Value& value);
