// A slot keeps the controller record its event came from behind the text's NUL, and only
// where the text leaves room for it; the text reads the same either way.
#include <gtest/gtest.h>

#include <string>

#include "ringslot.h"

TEST(RingSlot, TheRecordOriginSitsBehindTheTextWhereThereIsRoom) {
  RecordOrigin origin;
  origin.serial = 101;
  origin.index = 4711;
  for (uint8_t k = 0; k < sizeof origin.record; ++k) origin.record[k] = static_cast<uint8_t>(0xA0 + k);
  struct Case {
    size_t textSize;
    RecordOrigin given;
    bool kept;
  };
  RecordOrigin unknownIndex = origin;
  unknownIndex.index = -1;
  const Case cases[] = {{10, origin, true},          {RTO_EVENT_STATE_BUFFER::kOriginAt - 1, origin, true},
                        {RTO_EVENT_STATE_BUFFER::kOriginAt, origin, false}, {1024, origin, false},
                        {10, unknownIndex, false},   {10, RecordOrigin(), false}};
  for (const Case& c : cases) {
    RTO_EVENT_STATE_BUFFER slot;
    const std::string text(c.textSize, 'x');
    std::memcpy(slot.buf, text.data(), text.size());
    slot.SetOrigin(c.given, text.size());
    EXPECT_EQ(slot.Text(), text) << c.textSize;
    RecordOrigin read;
    ASSERT_EQ(slot.Origin(read), c.kept) << c.textSize;
    if (c.kept) {
      EXPECT_TRUE(read == origin);
    }
  }
}
