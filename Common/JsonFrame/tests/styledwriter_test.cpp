// The direct writer against the library's stream writer with the frame settings: the same
// bytes for every value, written by hand and drawn at random.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "jsonframe.h"
#include "styledwriter.h"

namespace {

// The reference bytes come from the library's own stream writer with three-space indentation,
// UTF-8 written unescaped and no comments, and every direct-writer result is compared against
// them.
std::string LibraryText(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  b["indentation"] = "   ";
  b["emitUTF8"] = true;
  b["commentStyle"] = "None";
  return Json::writeString(b, v);
}

// True when the direct writer wrote the value itself.
bool ExpectSameBytes(const Json::Value& v) {
  // The "kept" prefix checks two things: AppendStyled appends to what the string already holds,
  // and it leaves the string untouched when it declines a value. StyledText must equal the library
  // text plus one newline in both cases.
  std::string direct = "kept";
  const bool written = JsonFrame::AppendStyled(v, direct);
  const std::string library = LibraryText(v);
  if (written) EXPECT_EQ(direct, "kept" + library);
  else EXPECT_EQ(direct, "kept");  // untouched when it leaves the value to the library
  EXPECT_EQ(JsonFrame::StyledText(v), library + "\n");
  return written;
}

Json::Value Object(std::initializer_list<std::pair<std::string, Json::Value>> members) {
  Json::Value o(Json::objectValue);
  for (const auto& [k, v] : members) o[k] = v;
  return o;
}

TEST(StyledWriter, WritesTheLibrarysBytes) {
  const std::string withNul("a\0b", 3);
  Json::Value nested = Object({{"Signature", "ID_RTO_EVENT"},
                               {"Event", Object({{"ID", "12"}, {"FriendlyName", "Пожар"}})},
                               {"RTO", Object({{"ID", "7"}, {"Empty", Json::Value(Json::objectValue)}})}});
  Json::Value withArray = Object({{"a", Json::Value(Json::arrayValue)}});
  withArray["a"].append(1);
  withArray["a"].append(Object({{"x", "y"}}));
  const Json::Value cases[] = {
      Json::Value(),
      Json::Value(Json::objectValue),
      Json::Value(true),
      Json::Value(false),
      Json::Value(0),
      Json::Value(std::numeric_limits<Json::Int64>::min()),
      Json::Value(std::numeric_limits<Json::UInt64>::max()),
      Json::Value(0.1),
      Json::Value(-0.0),
      Json::Value(1e300),
      Json::Value(std::nan("")),
      Json::Value(std::numeric_limits<double>::infinity()),
      Json::Value("plain"),
      Json::Value("quote \" backslash \\ slash / tab \t cr \r lf \n bs \b ff \f"),
      Json::Value(std::string("\x01\x1f\x7f", 3)),
      Json::Value(withNul),
      Json::Value("Кириллица и \xff\xfe не UTF-8 \xd0"),
      Object({{"b", 1}, {"a", 2}, {"ab", 3}, {"B", 4}, {"", 5}, {"a\"b", 6}, {withNul, 7}, {"ключ", 8}}),
      nested,
      Object({{"deep", Object({{"er", Object({{"est", Object({{"x", Json::Value()}})}})}})}}),
      withArray,
      Json::Value(Json::arrayValue),
  };
  // The hand-written cases cover where two writers could part: extreme 64-bit integers, negative
  // zero, NaN and infinity, control bytes, an embedded NUL, invalid UTF-8, keys given out of
  // order, empty containers and nesting several levels deep.
  for (const Json::Value& v : cases) ExpectSameBytes(v);
}

// Values of every kind, nested up to a few levels, with keys and texts of any bytes.
Json::Value RandomValue(std::mt19937& rng, int depth) {
  // Each text is 0 to 11 bytes long. Each byte is any of the 256 values one time in four and a
  // lowercase letter otherwise, so keys and strings often carry control bytes or invalid UTF-8.
  const auto text = [&] {
    std::string s(rng() % 12, ' ');
    for (char& c : s) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 26);
    return s;
  };
  // Past depth 3 only cases 0 to 6 are drawn, so no array or object is made and the nesting stops.
  // Above that, 9 cases are drawn and the default one builds an object.
  switch (rng() % (depth > 3 ? 7 : 9)) {
    case 0: return Json::Value();
    case 1: return Json::Value(rng() % 2 == 0);
    // rng() gives 32-bit values, so subtracting 2^31 spreads them over the whole signed 32-bit
    // range: 0 becomes -2147483648 and 2^32-1 becomes 2147483647.
    case 2: return Json::Value(static_cast<Json::Int64>(rng()) - static_cast<Json::Int64>(1u << 31));
    // Shifting by 32 gives large unsigned values, some beyond the Int64 range. For example rng() =
    // 2^31 gives 2^63.
    case 3: return Json::Value(static_cast<Json::UInt64>(rng()) << 32);
    case 4: return Json::Value(static_cast<double>(rng()) / 7.0);
    case 5:
    case 6: return Json::Value(text());
    case 7: {
      Json::Value a(Json::arrayValue);
      for (unsigned i = rng() % 4; i > 0; --i) a.append(RandomValue(rng, depth + 1));
      return a;
    }
    default: {
      Json::Value o(Json::objectValue);
      for (unsigned i = rng() % 6; i > 0; --i) o[text()] = RandomValue(rng, depth + 1);
      return o;
    }
  }
}

TEST(StyledWriter, WritesTheLibrarysBytesForRandomValues) {
  std::mt19937 rng(2027);
  int direct = 0;
  // ExpectSameBytes returns true only when the direct writer handled the value itself, so the sum
  // counts the values whose bytes were really compared.
  for (int i = 0; i < 3000; ++i) direct += ExpectSameBytes(RandomValue(rng, 0));
  // Over 2000 of the 3000 must be direct, so that the comparison is not mostly of the library
  // against itself.
  EXPECT_GT(direct, 2000);  // most without an array: the direct writer's own bytes compared
}

TEST(StyledWriter, ParsedTextWrittenAgainIsTheSame) {
  // The object member "RTO" opens its brace on its own line after the key. This text must survive
  // a parse and a rewrite byte for byte, final newline included.
  const std::string text = "{\n   \"A\" : \"1\",\n   \"RTO\" : \n   {\n      \"ID\" : \"5\"\n   },\n   \"Z\" : 2\n}\n";
  Json::Value v;
  ASSERT_TRUE(JsonFrame::Parse(text, v));
  EXPECT_EQ(JsonFrame::StyledText(v), text);
}

}  // namespace
