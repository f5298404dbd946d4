#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonframe.h"
#include "keyedlist.h"

namespace {

Json::Value Parsed(const char* text) {
  Json::Value v;
  EXPECT_TRUE(JsonFrame::Parse(text, v)) << text;
  return v;
}

// The entries as the protocol reads them, each as its text ("-" for an entry that is not).
std::vector<std::string> Entries(const Json::Value& list) {
  std::vector<std::string> texts;
  JsonFrame::ForEachEntry(list, [&](const Json::Value& entry) { texts.push_back(JsonFrame::StringOf(entry, "-")); });
  return texts;
}

}  // namespace

// Keys "0" to one less than the member count, in number order; what a list lacks is missing.
TEST(KeyedList, EntriesInTheOrderTheProtocolReadsThem) {
  using Texts = std::vector<std::string>;
  const struct {
    const char* list;
    Texts entries;
  } cases[] = {
      {R"({"0":"a","1":"b"})", {"a", "b"}},
      {R"({"1":"b","0":"a"})", {"a", "b"}},
      {R"({"0":"a","2":"c"})", {"a", "-"}},           // a gap: the count decides, the missing key is null
      {R"({"x":"a"})", {"-"}},                         // a foreign key is never read
      {R"({"0":{"ID":"1"},"1":7,"2":null})", {"-", "-", "-"}},  // entries of any type are handed on
      {R"({})", {}},
      {R"(null)", {}},
      {R"(["a","b"])", {}},                            // an array is no keyed list
      {R"("text")", {}},
      {R"(5)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Entries(Parsed(c.list)), c.entries) << c.list;

  Json::Value eleven(Json::objectValue);
  for (int i = 10; i >= 0; --i) eleven[std::to_string(i)] = std::to_string(i);
  EXPECT_EQ(Entries(eleven), (Texts{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})) << "not in text order";
}

TEST(KeyedList, EntryOfAnotherTypeReachesTheReaderAsIs) {
  std::vector<Json::Value> seen;
  JsonFrame::ForEachEntry(Parsed(R"({"0":{"ID":"1"},"1":[1]})"), [&](const Json::Value& e) { seen.push_back(e); });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(JsonFrame::GetString(seen[0], "ID"), "1");
  EXPECT_TRUE(seen[1].isArray());
}

TEST(KeyedList, AppendTakesTheNextKeyAndReadsBackInOrder) {
  Json::Value list;  // null: an empty list that no entry was added to stays null
  EXPECT_TRUE(list.isNull());
  for (int i = 0; i < 12; ++i) JsonFrame::AppendEntry(list, std::to_string(i * 10));
  ASSERT_TRUE(list.isObject());
  EXPECT_EQ(JsonFrame::GetString(list, "0"), "0");
  EXPECT_EQ(JsonFrame::GetString(list, "11"), "110");
  EXPECT_EQ(Entries(list).size(), 12u);
  EXPECT_EQ(Entries(list)[10], "100");
  EXPECT_EQ(JsonFrame::StyledText(list).find("\"12\""), std::string::npos);

  Json::Value empty(Json::objectValue);
  JsonFrame::AppendEntry(empty, Json::Value(Json::objectValue))["RTO"] = "5";  // the stored entry
  EXPECT_EQ(JsonFrame::StyledText(empty), JsonFrame::StyledText(Parsed(R"({"0":{"RTO":"5"}})")));
}

TEST(KeyedList, FindGivesTheFirstPresentEntryThatMatches) {
  const Json::Value list = Parsed(R"({"0":{"ID":"7"},"1":{"ID":"8"},"2":{"ID":"8","n":"second"},"x":1})");
  const auto id = [](const char* wanted) {
    return [wanted](const Json::Value& e) { return JsonFrame::GetString(e, "ID") == wanted; };
  };
  const Json::Value* eight = JsonFrame::FindEntry(list, id("8"));
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(JsonFrame::GetString(*eight, "n"), "");  // the first one
  EXPECT_EQ(JsonFrame::FindEntry(list, id("9")), nullptr);
  // A null entry and key "1" (read, two members, missing): a matcher that takes anything
  // still finds nothing, so a caller is never handed a missing entry to change.
  Json::Value holes = Parsed(R"({"0":null,"x":1})");
  EXPECT_EQ(JsonFrame::FindEntry(holes, [](const Json::Value&) { return true; }), nullptr);
  Json::Value mutableList = list;
  Json::Value* found = JsonFrame::FindEntry(mutableList, id("7"));
  ASSERT_NE(found, nullptr);
  (*found)["ID"] = "70";
  EXPECT_EQ(JsonFrame::GetString(mutableList["0"], "ID"), "70") << "the entry of the list itself";
}
