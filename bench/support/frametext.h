#pragma once
// Reading the server's frames in a driver without parsing each one whole: a driver that
// parsed every frame would measure itself. Frames are styled JSON ending in 0xF8 0xEF.
#include <cstddef>
#include <string_view>

namespace bench {

// The length of the first whole frame of `data` with its end mark, or 0 when none is whole.
size_t FrameLength(std::string_view data);
// The text of the string member `"key" : "..."` found first at or after `from`, or an
// empty view. `key` includes its quotes.
std::string_view StringMember(std::string_view frame, std::string_view key, size_t from = 0);
// The decimal number at the start of `text`, or -1.
long LeadingNumber(std::string_view text);
// The first whole MQTT packet of `data`: its length with the header (0 when none is whole),
// its first byte (type and flags) and its body.
struct MqttPacket {
  size_t length = 0;
  unsigned char head = 0;
  std::string_view body;
};
MqttPacket FirstMqttPacket(std::string_view data);

}  // namespace bench
