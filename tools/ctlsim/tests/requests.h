/*
 * Builds the data part of each request, everything after the frame header, in the computer's
 * layout. Each starts with a command byte, often followed by a subcommand and a kind byte, then
 * 16-bit fields written low byte first through P16. TestClient::Send puts the frame around these
 * bytes.
 */
#pragma once
// Request data of every command as the computer builds it.
#include <vector>

#include "frame.h"

namespace ctlsim::test {

// 4660 is 0x1234, the serial of the frame examples.
constexpr uint16_t kSerial = 4660;  // the sample scenario's controller

// Appends the low 16 bits, low byte first, so -1 gives FF FF.
inline void P16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Zone(1) gives 1A AA AA 00, the same four-byte object number form that ParseObjectNumber is
// tested on.
inline Bytes Zone(uint8_t n) { return {static_cast<uint8_t>((n << 4) | 0xA), 0xAA, 0xAA, 0x00}; }  // "1", "2"

inline Bytes ReqVersion() { return {0x80}; }
inline Bytes ReqStateWord() { return {0x81}; }
inline Bytes ReqZones(int index) { Bytes b{0x84, 1, 7}; P16(b, index); return b; }
inline Bytes ReqZoneTcos(int index, uint8_t zone, uint8_t type = 0) {
  Bytes b{0x84, 2, 5};
  P16(b, index);
  const Bytes z = Zone(zone);
  b.insert(b.end(), z.begin(), z.end());
  b.push_back(type);
  return b;
}
inline Bytes ReqWords(uint8_t index) { return {0x84, 14, 6, index}; }
inline Bytes ReqOneState(int tco, int bcp = kSerial) { Bytes b{0x85, 2, 3}; P16(b, bcp); P16(b, tco); return b; }
inline Bytes ReqNextMarked(int index) { Bytes b{0x85, 2, 4}; P16(b, index); return b; }
// After the count, 16 serial and object pairs are always sent, zero past the given list, 69 bytes
// in all. Entries past the sixteenth are not sent.
inline Bytes ReqStateList(const std::vector<int>& tcos) {
  Bytes b{0x85, 2, 7};
  P16(b, static_cast<int>(tcos.size()));
  for (size_t i = 0; i < 16; ++i) {
    P16(b, i < tcos.size() ? kSerial : 0);
    P16(b, i < tcos.size() ? tcos[i] : 0);
  }
  return b;
}
// Unused slots carry -1, sent as FF FF, so the data are always 37 bytes.
inline Bytes ReqMarkedBatch(const std::vector<int>& indexes) {
  Bytes b{0x85, 2, 8};
  P16(b, static_cast<int>(indexes.size()));
  for (size_t i = 0; i < 16; ++i) P16(b, i < indexes.size() ? indexes[i] : -1);
  return b;
}
inline Bytes ReqClockRead() { return {0x89, 1}; }
// The low half goes first, which is the same as one little-endian 32-bit value.
inline Bytes ReqClockSet(uint32_t t) { Bytes b{0x89, 3}; P16(b, t & 0xFFFF); P16(b, t >> 16); return b; }
inline Bytes ReqEvents(int index) { Bytes b{0x8D}; P16(b, index); return b; }
// Same layout as the hand-built bytes of ActionRequestLayout in frame_test.
inline Bytes ReqTcoAction(int action, uint8_t ptype, int user, int tco) {
  Bytes b{0x8E};
  P16(b, action);
  b.push_back(ptype);
  P16(b, user);
  P16(b, kSerial);
  P16(b, tco);
  return b;
}
// The target here is a zone number, followed by the bytes 1, 0, 0.
inline Bytes ReqZoneAction(int action, uint8_t ptype, int user, uint8_t zone) {
  Bytes b{0x8F};
  P16(b, action);
  b.push_back(ptype);
  P16(b, user);
  const Bytes z = Zone(zone);
  b.insert(b.end(), z.begin(), z.end());
  b.insert(b.end(), {1, 0, 0});
  return b;
}

}  // namespace ctlsim::test
