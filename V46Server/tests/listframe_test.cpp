// A list reply written item by item is the frame the whole value makes, byte for byte.
#include <gtest/gtest.h>

#include "jsonframe.h"
#include "listframe.h"

namespace {

// Each position gets distinct values, a Cyrillic name so that non-ASCII text is part of the
// comparison, and an empty name that must be written too.
Json::Value Item(size_t position) {
  Json::Value item(Json::objectValue);
  item["RTO"]["ID"] = std::to_string(100 + position);
  item["RTO"]["FriendlyName"] = "Дверь " + std::to_string(position);
  item["RtoState"]["Name"] = "";
  item["RtoType"]["ID"] = "1";
  return item;
}

}  // namespace

TEST(ListFrame, ItemByItemIsTheFrameOfTheWholeValue) {
  // The counts include zero items and counts whose position keys reach two, three and four digits.
  for (size_t count : {0u, 1u, 2u, 10u, 11u, 101u, 1234u}) {
    ListFrameWriter writer(count);
    Json::Value whole(Json::objectValue);
    Json::Value list(Json::objectValue);
    // Takes positions from the writer until it returns kDone and adds the item for each position
    // it names.
    for (size_t p; (p = writer.NextPosition()) != ListFrameWriter::kDone;) writer.Add(Item(p));
    for (size_t p = 0; p < count; ++p) list[std::to_string(p)] = Item(p);
    // With no items, RtoList is null rather than an empty object, and the writer must produce the
    // same.
    whole["RtoList"] = count ? list : Json::Value();
    whole["Signature"] = "ID_GET_RTO_SUBLIST";
    whole["VERSION"] = "1";
    EXPECT_EQ(writer.Finish("ID_GET_RTO_SUBLIST"), JsonFrame::Frame(whole)) << count << " items";
  }
}
