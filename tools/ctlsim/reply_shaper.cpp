/*
 * Turns one reply's data into timed wire pieces, spoilt by the fault switches in a fixed order. A
 * TCP close or a drop comes first and stops everything else. Then the echo byte and the serial are
 * altered, the CRC is flipped and the frame is stuffed. Echo and noise replacements follow, then
 * truncation and added noise, and last the split into pieces.
 */
#include "reply_shaper.h"

namespace ctlsim {

const Bytes kNoise = {0x00, 0x46, 0x13, 0xB9, 0x55, 0xB6, 0xFF};

namespace {
constexpr size_t kEchoOffset = 4;   // command echo within the reply data
constexpr size_t kTruncateBy = 3;
}  // namespace

ShapedReply ShapeReply(uint16_t serial, Bytes data, const Faults& f, const Bytes& request, bool stuffed, bool tcp) {
  ShapedReply out;
  if (f.tcpClose && tcp) {
    out.close = true;
    return out;
  }
  // On a transport other than TCP, tcpClose leaves the pieces empty, the same as a drop.
  if (f.drop || f.tcpClose) return out;
  if (f.wrongEcho && data.size() > kEchoOffset) data[kEchoOffset] ^= 0x01;
  Bytes frame = EncodeReply(f.wrongSerial ? static_cast<uint16_t>(serial + 1) : serial, data);
  // With the 2-byte CRC at the end and its low byte first, size()-2 is the CRC's low byte.
  if (f.wrongCrc) frame[frame.size() - 2] ^= 0x5A;
  if (stuffed) frame = StuffReply(frame);
  // Later replacements win: an echo discards the shaped frame, and noiseOnly overrides the echo;
  // truncate, garbage and trailing then work on whatever is left.
  if (f.echo) frame = request;
  if (f.noiseOnly) frame = kNoise;
  if (f.truncate) frame.resize(frame.size() > kTruncateBy ? frame.size() - kTruncateBy : 0);
  if (f.garbage) frame.insert(frame.begin(), kNoise.begin(), kNoise.end());
  if (f.trailing) frame.insert(frame.end(), kNoise.begin(), kNoise.end());

  const int delay = f.delayMs > 0 ? f.delayMs : 0;
  // A 9-byte frame splits into 4 bytes at `delay` and 5 bytes at delay+splitGapMs; negative delays
  // count as 0.
  if (f.split && frame.size() >= 2) {
    const size_t half = frame.size() / 2;
    out.pieces.push_back({delay, Bytes(frame.begin(), frame.begin() + half)});
    out.pieces.push_back({delay + (f.splitGapMs > 0 ? f.splitGapMs : 0), Bytes(frame.begin() + half, frame.end())});
  } else {
    out.pieces.push_back({delay, std::move(frame)});
  }
  out.holdStale = f.staleLate;
  out.otherPort = f.otherPort;
  return out;
}

}  // namespace ctlsim
