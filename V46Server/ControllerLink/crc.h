#pragma once
#include <cstdint>

// CRC-16/KERMIT (reflected CCITT polynomial 0x8408, initial value 0, no final XOR), used
// for frames and for configuration records.
uint16_t calc_crc_ccitt(const void* buf, int cnt);
