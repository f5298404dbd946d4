#pragma once
// Controller frame as it travels on the wire: start sequence, address, data length,
// data, CRC-16. This is the controller's side: it decodes requests (start B6 49) and
// encodes replies (start B9 46). Serial lines carry the frame byte-stuffed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ctlsim {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kRequestStart0 = 0xB6, kRequestStart1 = 0x49;
constexpr uint8_t kReplyStart0 = 0xB9, kReplyStart1 = 0x46;
constexpr size_t kHeaderSize = 6;     // start(2) type(1) serial(2) length(1)
constexpr size_t kFrameOverhead = 8;  // header + CRC
constexpr size_t kMaxFrame = 520;     // largest frame a peer accepts

// CRC-16/KERMIT (reflected 0x1021, init 0, no final XOR).
uint16_t Crc16(const uint8_t* data, size_t len);

// Unstuffed frame: start, type 1, serial little-endian, length, data, CRC low byte first.
Bytes EncodeFrame(uint8_t start0, uint8_t start1, uint16_t serial, const Bytes& data);
inline Bytes EncodeReply(uint16_t serial, const Bytes& data) {
  return EncodeFrame(kReplyStart0, kReplyStart1, serial, data);
}

// Serial stuffing of a reply: after every 0xB6 or 0xB9 past the start sequence a
// 0x00 is inserted, except after the frame's last byte (the frame is complete there).
Bytes StuffReply(const Bytes& frame);

// One request taken from a byte stream.
struct DecodedRequest {
  enum Status { kNeedMore, kFrame, kBadCrc, kBadAddress, kBadType };
  Status status = kNeedMore;
  Bytes frame;           // de-stuffed frame (valid for kFrame, partial otherwise)
  size_t consumed = 0;   // bytes of the input used up (noise, frame and stuffing)
};

// Finds the first request frame (start B6 49) in `in`. With `stuffed` the byte after
// each 0xB6 past the start sequence (except the last byte of the frame) is dropped.
// `serial` is the controller's own address; a frame for another address is reported
// as kBadAddress once complete so the caller can skip it. Bytes before a start
// sequence are consumed as noise. kNeedMore consumes only the noise.
DecodedRequest DecodeRequest(const uint8_t* in, size_t len, uint16_t serial, bool stuffed);

}  // namespace ctlsim
