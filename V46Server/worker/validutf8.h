#pragma once
// Texts the server sends are UTF-8: what is not becomes U+FFFD, as Qt's decoder makes it.
#include <json/value.h>
#include <string>
#include <string_view>

// True when decoding the bytes as UTF-8 and encoding them again gives the same bytes: well
// formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF) that does not start
// with a byte order mark, which the decoder drops.
bool KeptByUtf8Decoding(std::string_view bytes);
// The text with every sequence that is not UTF-8 replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);
// The value with its texts and member names made valid UTF-8.
Json::Value WithValidUtf8(const Json::Value& value);
