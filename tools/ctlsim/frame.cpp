/*
 * Builds, checks and byte-stuffs controller frames: a two-byte start, type byte 1, the serial
 * number and a length byte, then the data, then a little-endian CRC-16 over everything before it.
 * Replies are encoded, then stuffed. Requests are found in a raw input buffer, de-stuffed when
 * asked, then length-checked and CRC-checked, and `consumed` tells the caller how many input bytes
 * to drop.
 */
#include "frame.h"

#include <array>

namespace ctlsim {

namespace {

// Table of the reflected CCITT polynomial, built once.
std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned n = 0; n < 256; ++n) {
    uint16_t v = static_cast<uint16_t>(n);
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? static_cast<uint16_t>((v >> 1) ^ 0x8408) : static_cast<uint16_t>(v >> 1);
    table[n] = v;
  }
  return table;
}

bool NeedsStuffing(uint8_t b) { return b == 0xB6 || b == 0xB9; }

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t len) {
  static const std::array<uint16_t, 256> table = MakeCrcTable();
  // Reflected CCITT with initial value 0 and no final inversion; the table folds eight bit steps
  // into one lookup per byte.
  uint16_t crc = 0;
  for (size_t i = 0; i < len; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
  return crc;
}

Bytes EncodeFrame(uint8_t start0, uint8_t start1, uint16_t serial, const Bytes& data) {
  Bytes f;
  f.reserve(data.size() + kFrameOverhead);
  f.push_back(start0);
  f.push_back(start1);
  f.push_back(1);
  f.push_back(static_cast<uint8_t>(serial & 0xFF));
  f.push_back(static_cast<uint8_t>(serial >> 8));
  f.push_back(static_cast<uint8_t>(data.size()));
  f.insert(f.end(), data.begin(), data.end());
  const uint16_t crc = Crc16(f.data(), f.size());
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  return f;
}

Bytes StuffReply(const Bytes& frame) {
  Bytes out;
  out.reserve(frame.size() * 2);
  for (size_t i = 0; i < frame.size(); ++i) {
    out.push_back(frame[i]);
    // A 0x00 follows each such byte, except within the start sequence and in the final CRC byte.
    if (i >= 2 && i + 1 < frame.size() && NeedsStuffing(frame[i])) out.push_back(0x00);
  }
  return out;
}

DecodedRequest DecodeRequest(const uint8_t* in, size_t len, uint16_t serial, bool stuffed) {
  DecodedRequest r;
  size_t p = 0;
  while (p + 1 < len && !(in[p] == kRequestStart0 && in[p + 1] == kRequestStart1)) ++p;
  if (p + 1 >= len) {  // no start sequence: all noise, but keep a trailing 0xB6
    // A last byte equal to the first start byte is kept, because the second start byte may still
    // arrive.
    r.consumed = (len > 0 && in[len - 1] == kRequestStart0) ? len - 1 : len;
    return r;
  }
  r.consumed = p;
  Bytes& f = r.frame;
  f = {kRequestStart0, kRequestStart1};
  size_t total = 0;
  size_t i = p + 2;
  while (i < len) {
    const uint8_t b = in[i++];
    f.push_back(b);
    // Once the length byte is in, the full frame size is known: the length plus the fixed
    // overhead.
    if (f.size() == kHeaderSize) total = static_cast<size_t>(b) + kFrameOverhead;
    if (total != 0 && f.size() == total) break;
    if (stuffed && b == kRequestStart0) {
      // Returning with `consumed` at the start sequence makes the caller keep the partial frame
      // and retry once more input arrives.
      if (i >= len) return r;  // the stuffing byte has not arrived yet
      ++i;
    }
  }
  if (total == 0 || f.size() < total) return r;

  const uint16_t got = static_cast<uint16_t>(f[total - 2] | (f[total - 1] << 8));
  if (Crc16(f.data(), total - 2) != got) {
    r.status = DecodedRequest::kBadCrc;
    r.consumed = p + 2;  // resynchronise just after this start sequence
    return r;
  }
  r.consumed = i;
  const uint16_t addr = static_cast<uint16_t>(f[3] | (f[4] << 8));
  if (f[2] != 1) r.status = DecodedRequest::kBadType;
  else if (addr != serial) r.status = DecodedRequest::kBadAddress;
  else r.status = DecodedRequest::kFrame;
  return r;
}

}  // namespace ctlsim
