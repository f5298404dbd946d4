/*
 * Checks ForEachKeyed and AppendKeyed: entries come back in key-number order past ten keys, a key
 * inside the counted range but absent yields null, a value that is no object has no entries, and
 * appending to null makes an object.
 */
#include "jsonkeyedlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies every entry the walk yields, nulls included, so that the tests can check both the count
// and the values.
std::vector<Json::Value> Entries(const Json::Value& list) {
  std::vector<Json::Value> entries;
  JsonFrame::ForEachKeyed(list, [&](const Json::Value& entry) { entries.push_back(entry); });
  return entries;
}

TEST(KeyedList, AppendedEntriesComeBackInTheirOrderPastTheTenthKey) {
  Json::Value list(Json::objectValue);
  for (int i = 0; i < 12; ++i) JsonFrame::AppendKeyed(list, std::to_string(i * 10));
  // Text order would put "10" and "11" before "2"; the walk must follow number order instead.
  EXPECT_EQ(list["11"].asString(), "110");  // the keys are "0".."11", sorted as text in the frame
  const std::vector<Json::Value> entries = Entries(list);
  ASSERT_EQ(entries.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(entries[i].asString(), std::to_string(i * 10));
}

TEST(KeyedList, AnEntryMissingUnderItsKeyIsNullAndOtherKeysAreNotEntries) {
  Json::Value list(Json::objectValue);
  list["0"] = "a";
  list["x"] = "not an entry";  // counts in the size: key "1" is looked for, and missing
  const std::vector<Json::Value> entries = Entries(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].asString(), "a");
  EXPECT_TRUE(entries[1].isNull());
}

TEST(KeyedList, AListThatIsNoObjectHasNoEntries) {
  Json::Value array(Json::arrayValue);
  array.append("a");
  // Null, a string, a number and an array each give no calls.
  for (const Json::Value& list : {Json::Value(), Json::Value("0"), Json::Value(3), array})
    EXPECT_TRUE(Entries(list).empty()) << list.toStyledString();
}

TEST(KeyedList, AppendingToNullMakesTheList) {
  Json::Value list;
  JsonFrame::AppendKeyed(list, "first");
  ASSERT_TRUE(list.isObject());
  EXPECT_EQ(list["0"].asString(), "first");
}

}  // namespace
