#pragma once
// The layout of SaveProtQue.dat: head and tail (two int32), then 1000 slots of 1040 bytes.
// The events of the ring are the slots from the tail up to (not including) the head.
#include <cstdint>
#include <cstring>
#include <string>

#pragma pack(push, 1)
// Where a controller's event came from: the controller and the record at its index in the
// controller's log (index -1: not known). A slot keeps it at the end of its text field,
// behind the text's NUL where readers of the text never look, so that a restart knows
// which records it took already.
struct RecordOrigin {
  static constexpr char kMagic[4] = {'R', 'E', 'C', '1'};
  char magic[4] = {};
  uint16_t serial = 0;
  int16_t index = -1;
  uint8_t record[16] = {};
  bool Known() const { return serial != 0 && index >= 0; }
  bool operator==(const RecordOrigin& o) const {
    return serial == o.serial && index == o.index && std::memcmp(record, o.record, sizeof record) == 0;
  }
};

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
  // The origin fits behind a text that leaves room for it and its NUL.
  static constexpr size_t kOriginAt = sizeof buf - sizeof(RecordOrigin);
  void SetOrigin(const RecordOrigin& origin, size_t textSize) {
    if (!origin.Known() || textSize >= kOriginAt) return;
    RecordOrigin marked = origin;
    std::memcpy(marked.magic, RecordOrigin::kMagic, sizeof marked.magic);
    std::memcpy(buf + kOriginAt, &marked, sizeof marked);
  }
  bool Origin(RecordOrigin& out) const {
    if (!std::memchr(buf, 0, kOriginAt)) return false;
    std::memcpy(&out, buf + kOriginAt, sizeof out);
    return std::memcmp(out.magic, RecordOrigin::kMagic, sizeof out.magic) == 0 && out.Known();
  }
};
#pragma pack(pop)
static_assert(sizeof(RTO_EVENT_STATE_BUFFER) == 1040, "ring slots are 1040 bytes");
static_assert(sizeof(RecordOrigin) == 24, "a record's origin takes 24 bytes of a slot");

namespace RingLayout {
constexpr int kSlots = 1000;
constexpr int kHeader = 8;
constexpr int64_t kFileSize = kHeader + static_cast<int64_t>(kSlots) * sizeof(RTO_EVENT_STATE_BUFFER);
inline bool InRange(int32_t index) { return index >= 0 && index < kSlots; }
inline int64_t SlotOffset(int32_t index) { return kHeader + static_cast<int64_t>(index) * sizeof(RTO_EVENT_STATE_BUFFER); }
}  // namespace RingLayout
