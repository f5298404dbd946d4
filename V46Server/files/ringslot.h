#pragma once
// The layout of SaveProtQue.dat: head and tail (two int32), then 1000 slots of 1040 bytes.
// The events of the ring are the slots from the tail up to (not including) the head.
#include <cstdint>
#include <cstring>
#include <string>

#pragma pack(push, 1)
struct RTO_EVENT_STATE_BUFFER {
  int64_t rtoId = 0;
  uint32_t eventId = 0;
  char buf[1024] = {};  // styled JSON text of the ID_RTO_EVENT message, NUL-padded
  char reserved[4] = {};
  // The text, read within the field's bound (a text of exactly 1024 bytes has no NUL).
  std::string Text() const {
    const void* end = std::memchr(buf, 0, sizeof buf);
    return std::string(buf, end ? static_cast<const char*>(end) - buf : sizeof buf);
  }
};
#pragma pack(pop)
static_assert(sizeof(RTO_EVENT_STATE_BUFFER) == 1040, "ring slots are 1040 bytes");

namespace RingLayout {
constexpr int kSlots = 1000;
constexpr int kHeader = 8;
constexpr int64_t kFileSize = kHeader + static_cast<int64_t>(kSlots) * sizeof(RTO_EVENT_STATE_BUFFER);
inline bool InRange(int32_t index) { return index >= 0 && index < kSlots; }
inline int64_t SlotOffset(int32_t index) { return kHeader + static_cast<int64_t>(index) * sizeof(RTO_EVENT_STATE_BUFFER); }
}  // namespace RingLayout
