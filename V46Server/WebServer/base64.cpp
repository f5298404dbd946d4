/*
 * Converts between bytes and Base64 text with the standard alphabet. Decoding collects sextets in
 * groups of four and turns each full group into three bytes. It stops at the first "=" or
 * character outside the alphabet, and a partial group at the end gives one or two bytes. Encoding
 * turns each three bytes into four characters and pads a short final group with "=".
 */
#include "base64.h"

#include "bytecasts.h"

const std::string base64_chars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_base64(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '+' || c == '/';
}

namespace {

// Turns up to 4 sextets into up to 3 bytes (count = sextets - 1).
void AppendGroup(const unsigned char sextets[4], size_t count, std::string& out) {
  // Example: "TWFu" gives sextets 19, 22, 5, 46. The first byte is 19<<2 | 22>>4 = 77 ('M'), the
  // second (22&15)<<4 | 5>>2 = 97 ('a') and the third (5&3)<<6 | 46 = 110 ('n').
  const unsigned char bytes[3] = {
      static_cast<unsigned char>((sextets[0] << 2) | (sextets[1] >> 4)),
      static_cast<unsigned char>(((sextets[1] & 0x0f) << 4) | (sextets[2] >> 2)),
      static_cast<unsigned char>(((sextets[2] & 0x03) << 6) | sextets[3])};
  out.append(BytesOf(bytes), count);
}

}  // namespace

std::string base64_decode(const std::string& encoded) {
  std::string out;
  unsigned char group[4] = {0, 0, 0, 0};
  size_t filled = 0;
  for (unsigned char c : encoded) {
    if (c == '=' || !is_base64(c)) break;
    // find cannot fail here, because is_base64 has already accepted the character.
    group[filled++] = static_cast<unsigned char>(base64_chars.find(static_cast<char>(c)));
    if (filled == 4) {
      AppendGroup(group, 3, out);
      filled = 0;
    }
  }
  // A single leftover sextet holds only 6 bits, too few for a byte, so it is dropped. Two or three
  // sextets give 1 or 2 bytes, with the missing sextets taken as zero.
  if (filled >= 2) {
    for (size_t i = filled; i < 4; ++i) group[i] = 0;
    AppendGroup(group, filled - 1, out);
  }
  return out;
}

std::string base64_encode(const unsigned char* bytes, unsigned int length) {
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  for (unsigned int i = 0; i < length; i += 3) {
    const unsigned int left = length - i;
    // Example: the single byte 77 gives triple 77<<16. Bits 23..18 give 19 ('T') and bits 17..12
    // give 16 ('Q'), so the output is "TQ==".
    const unsigned int triple = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
    out += base64_chars[(triple >> 18) & 0x3f];
    out += base64_chars[(triple >> 12) & 0x3f];
    out += left > 1 ? base64_chars[(triple >> 6) & 0x3f] : '=';
    out += left > 2 ? base64_chars[triple & 0x3f] : '=';
  }
  return out;
}
