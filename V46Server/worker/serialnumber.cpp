/*
 * Turns a controller serial number from a JSON text or integer into a value from 1 to 65535, and
 * gives nothing for any other value.
 */
#include "serialnumber.h"

#include <string>

namespace {

constexpr unsigned kMaxSerial = 65535;

std::optional<uint16_t> InRange(unsigned long long n) {
  if (n < 1 || n > kMaxSerial) return std::nullopt;
  return static_cast<uint16_t>(n);
}

}  // namespace

std::optional<uint16_t> SerialNumberOf(const Json::Value& value) {
  if (value.isString()) {
    const std::string text = value.asString();
    // At most one digit more than the largest number: longer texts are out of range anyway.
    if (text.empty() || text.size() > 6 || text[0] == '0') return std::nullopt;
    unsigned long long n = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      // With six digits at most, n stays below 1,000,000 and cannot overflow. For example "65536"
      // gives 65536, which InRange refuses.
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return InRange(n);
  }
  // A negative int is refused before asUInt64 is called, so only values of 0 or more reach it. For
  // example -5 gives none and 42 gives 42. Reals, booleans and null give none.
  if (value.type() == Json::intValue) return value.asInt64() < 1 ? std::nullopt : InRange(value.asUInt64());
  if (value.type() == Json::uintValue) return InRange(value.asUInt64());
  return std::nullopt;
}
