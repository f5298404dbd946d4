/*
 * Computes the reflected CRC-16 one byte at a time. The lookup table of 256 entries is built at
 * compile time by MakeTable.
 */
#include "crc.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    // Each entry is its byte value after eight shift-and-conditional-XOR steps.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> crc_ccitt_table = MakeTable();

}  // namespace

uint16_t calc_crc_ccitt(const void* buf, int cnt) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  uint16_t crc = 0;
  // A count of 0 or less returns 0.
  for (int i = 0; i < cnt; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ crc_ccitt_table[(crc ^ p[i]) & 0xFF]);
  return crc;
}
