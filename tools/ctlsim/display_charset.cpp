/*
 * Converts between UTF-8 text and the panel's one-byte display set through a 64-entry table for
 * U+0410..U+044F plus two separate codes for Ё and ё. Encoding walks the text one code point at a
 * time. Decoding searches the table linearly for each byte, so a round trip holds only while the
 * table's entries are distinct.
 */
#include "display_charset.h"

#include <cstdint>

namespace ctlsim {

namespace {

// Display code of U+0410 .. U+044F (А .. я).
const uint8_t kCyrillic[64] = {
    0x41, 0xA0, 0x42, 0xA1, 0xE0, 0x45, 0xA3, 0xA4, 0xA5, 0xA6, 0x4B, 0xA7, 0x4D, 0x48, 0x4F, 0xA8,  // А..П
    0x50, 0x43, 0x54, 0xA9, 0xAA, 0x58, 0xE1, 0xAB, 0xAC, 0xE2, 0xAD, 0xAE, 0x62, 0xAF, 0xB0, 0xB1,  // Р..Я
    0x61, 0xB2, 0xB3, 0xB4, 0xE3, 0x65, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0x6F, 0xBE,  // а..п
    0x70, 0x63, 0xBF, 0x79, 0xE4, 0x78, 0xE5, 0xC0, 0xC1, 0xE6, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  // р..я
};
constexpr uint8_t kUpperYo = 0xA2, kLowerYo = 0xB5;  // Ё, ё

// Next code point of a UTF-8 text; malformed input yields 0xFFFD and moves one byte.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const uint8_t c = static_cast<uint8_t>(s[i]);
  // The lead byte's high bits give the continuation count: 110xxxxx is one, 1110xxxx two and
  // 11110xxx three; a stray continuation byte or 0xF8 and up gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) { ++i; return 0xFFFD; }
  // For example, Ж is D0 96: 0xD0 & 0x1F = 0x10, then (0x10 << 6) | 0x16 = 0x416.
  uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    const uint8_t cc = static_cast<uint8_t>(s[i + k]);
    if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    // Two bytes are enough, because decoding only ever yields ASCII, '?' or code points up to
    // 0x451.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

Bytes EncodeDisplayText(const std::string& utf8) {
  Bytes out;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp < 0x80) out.push_back(static_cast<uint8_t>(cp));
    else if (cp >= 0x410 && cp <= 0x44F) out.push_back(kCyrillic[cp - 0x410]);
    else if (cp == 0x401) out.push_back(kUpperYo);
    else if (cp == 0x451) out.push_back(kLowerYo);
    else out.push_back('?');
  }
  return out;
}

std::string DecodeDisplayText(const Bytes& dev) {
  std::string out;
  for (uint8_t b : dev) {
    if (b == 0) break;
    if (b < 0x80) { out += static_cast<char>(b); continue; }
    uint32_t cp = '?';
    if (b == kUpperYo) cp = 0x401;
    else if (b == kLowerYo) cp = 0x451;
    else
      for (int k = 0; k < 64; ++k)
        if (kCyrillic[k] == b) { cp = 0x410 + k; break; }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace ctlsim
