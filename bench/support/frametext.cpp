/*
 * Scans server frames and MQTT packets without parsing them whole: each function searches the view
 * for an end mark, a key or a length prefix and returns an offset or a subview of the same data,
 * so its results live only as long as the caller's buffer.
 */
#include "frametext.h"

namespace bench {

size_t FrameLength(std::string_view data) {
  const size_t mark = data.find("\xF8\xEF");
  return mark == std::string_view::npos ? 0 : mark + 2;
}

std::string_view StringMember(std::string_view frame, std::string_view key, size_t from) {
  const size_t at = frame.find(key, from);
  if (at == std::string_view::npos) return {};
  const size_t open = frame.find('"', at + key.size());  // past " : "
  const size_t close = open == std::string_view::npos ? open : frame.find('"', open + 1);
  return close == std::string_view::npos ? std::string_view() : frame.substr(open + 1, close - open - 1);
}

long LeadingNumber(std::string_view text) {
  long n = 0;
  bool any = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : -1;
}

MqttPacket FirstMqttPacket(std::string_view data) {
  size_t len = 0, shift = 0;
  // The remaining length is base 128, low group first, a set high bit meaning another byte
  // follows: 0x96 0x01 give 22 + 128 = 150, so the packet is 3 + 150 = 153 bytes.
  for (size_t at = 1; at < data.size() && at < 5; ++at) {  // the remaining length: 1 to 4 bytes
    const unsigned char d = static_cast<unsigned char>(data[at]);
    len |= static_cast<size_t>(d & 0x7F) << shift;
    shift += 7;
    if (d & 0x80) continue;
    if (data.size() < at + 1 + len) return {};
    return {at + 1 + len, static_cast<unsigned char>(data[0]), data.substr(at + 1, len)};
  }
  return {};
}

}  // namespace bench
