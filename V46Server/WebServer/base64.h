#pragma once
// Base64 of the Basic authentication credentials (standard alphabet, "=" padding).
#include <string>

extern const std::string base64_chars;

// True for the characters of the alphabet: ASCII letters, digits, "+" and "/".
bool is_base64(unsigned char c);
// Decodes from the start up to the first "=" or character outside the alphabet; a
// trailing group of 2 or 3 characters gives 1 or 2 bytes, a single one gives none.
std::string base64_decode(const std::string& encoded);
std::string base64_encode(const unsigned char* bytes, unsigned int length);
