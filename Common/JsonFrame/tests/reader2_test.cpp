/*
 * Tests Reader2's framing, byte limit and frame bounds, then the JsonBounds top-level text scan
 * and size estimate, then the frame writer. Framing cases are fed in several chunk sizes and must
 * give the same frames every time, so marks and frames split across chunks are covered. In the
 * bounds cases a ping follows each tested frame, to show that a refused frame is consumed without
 * harming the one behind it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jsonbounds.h"
#include "jsonframe.h"
#include "reader2.h"

namespace {

// The end mark that the reader expects after each frame.
const std::string kMark("\xF8\xEF");
// A minimal valid frame body, starting with "{" and a line feed as the reader requires.
const std::string kPing = "{\n   \"Signature\" : \"ID_PING\"\n}\n";

// Feeds `input` in pieces of `chunk` bytes (0: all at once) and collects what the reader
// yields after each piece, the way the server's dispatcher calls it.
std::vector<std::string> Feed(Json::Reader2& r, const std::string& input, size_t chunk) {
  std::vector<std::string> got;
  // Chunk 0 means a single piece; the last piece may be shorter than the step.
  const size_t step = chunk == 0 ? input.size() : chunk;
  for (size_t at = 0; at < input.size(); at += step) {
    const std::string piece = input.substr(at, step);
    EXPECT_TRUE(r.AddData(piece.data(), static_cast<int>(piece.size())));
    Json::Value v;
    // Drains every frame the piece completed; a bad frame is recorded as <bad>, so its place in
    // the order is checked as well.
    for (Json::Reader2::FrameResult res; (res = r.TakeFrame(v)) != Json::Reader2::kNoFrame;)
      got.push_back(res == Json::Reader2::kFrame ? JsonFrame::GetString(v, "Signature") : "<bad>");
  }
  return got;
}

}  // namespace

// Each case is fed to a fresh reader at every listed chunk size. A one-line compact text lacks "{"
// plus line feed, so it is consumed as bad. heldAfter is the unconsumed tail: 1 for the stray
// byte, and kPing plus one for a frame missing the mark's second byte.
TEST(Reader2, FramingCases) {
  const std::string good = JsonFrame::Frame([] {
    Json::Value v;
    v["Signature"] = "ID_GOOD";
    v["Text"] = "Пожар";
    return v;
  }());
  const struct {
    const char* name;
    std::string input;
    std::vector<size_t> chunks;  // each chunking must give the same result
    std::vector<std::string> expected;
    size_t heldAfter;
  } cases[] = {
      {"styled ping", kPing + kMark, {0, 1, 7}, {"ID_PING"}, 0},
      {"two frames in one chunk", kPing + kMark + good, {0, 3}, {"ID_PING", "ID_GOOD"}, 0},
      {"compact one-line text is consumed", "{\"Signature\":\"ID_PING\"}" + kMark, {0, 1}, {"<bad>"}, 0},
      {"good frame behind a bad one", "{\n oops\n" + kMark + kPing + kMark, {0, 2}, {"<bad>", "ID_PING"}, 0},
      {"junk before the frame is dropped with it", "xyz\n" + kPing + kMark, {0, 1}, {"ID_PING"}, 0},
      {"comment inside", "{\n// note\n\"Signature\": \"ID_PING\"\n}\n" + kMark, {0}, {"ID_PING"}, 0},
      {"array is not an object", "{\n" + kMark + "[\n1]\n" + kMark, {0}, {"<bad>", "<bad>"}, 0},
      {"incomplete frame stays held", kPing + "\xF8", {0, 1}, {}, kPing.size() + 1},
      {"stray byte after a frame", kPing + kMark + "x", {0, 1}, {"ID_PING"}, 1},
  };
  for (const auto& c : cases) {
    for (size_t chunk : c.chunks) {
      Json::Reader2 r;
      EXPECT_EQ(Feed(r, c.input, chunk), c.expected) << c.name << " chunk " << chunk;
      // Checked once for each chunking, since each chunking uses its own reader.
      EXPECT_EQ(r.HeldBytes(), c.heldAfter) << c.name;
    }
  }
}

// A lone 0xF8 at the end is no mark: the frame stays held until 0xEF arrives, after which the
// buffer is empty.
TEST(Reader2, MarkCompletesTheFrameOnlyWithItsSecondByte) {
  Json::Reader2 r;
  std::string head = kPing + "\xF8";
  ASSERT_TRUE(r.AddData(head.data(), static_cast<int>(head.size())));
  Json::Value v;
  EXPECT_FALSE(r.GetValue(v));
  // Nothing was consumed: every byte is still held, the 0xF8 included.
  EXPECT_EQ(r.HeldBytes(), head.size());
  ASSERT_TRUE(r.AddData("\xEF", 1));
  EXPECT_TRUE(r.GetValue(v));
  EXPECT_EQ(v["Signature"].asString(), "ID_PING");
  EXPECT_FALSE(r.GetValue(v));
  int len = -1;
  // With every byte consumed, GetBuffer gives a null pointer and a length of 0.
  EXPECT_EQ(r.GetBuffer(len), nullptr);
  EXPECT_EQ(len, 0);
}

// The limit counts complete frames that have not been read yet; bytes already read stop counting.
TEST(Reader2, LimitCountsEveryByteHeldFramedOrNot) {
  Json::Reader2 r;
  r.SetLimit(1000);
  const std::string small = kPing + kMark;
  std::string many;
  while (many.size() + small.size() <= 1000) many += small;
  EXPECT_TRUE(r.AddData(many.data(), static_cast<int>(many.size())));  // complete frames, not yet read
  // The refused chunk leaves the held bytes unchanged.
  EXPECT_FALSE(r.AddData(small.data(), static_cast<int>(small.size())));
  EXPECT_EQ(r.HeldBytes(), many.size());
  Json::Value v;
  while (r.GetValue(v)) {
  }
  EXPECT_EQ(r.HeldBytes(), 0u);
  // What is read no longer counts; one frame larger than the limit is refused whole.
  const std::string filler(600, ' ');
  EXPECT_TRUE(r.AddData(filler.data(), static_cast<int>(filler.size())));
  // A second 600 bytes would make 1200, over 1000, so the chunk is refused even though the buffer
  // holds no frame.
  EXPECT_FALSE(r.AddData(filler.data(), static_cast<int>(filler.size())));
  EXPECT_EQ(r.HeldBytes(), filler.size());
}

// Each case sets a value limit and a frame limit that just fits, then expects the frame parsed or
// refused as too large; the ping behind it must parse in every case.
TEST(Reader2, DepthValueAndLengthBoundsMakeATooLargeFrameNamedByItsSignature) {
  // nested(depth) wraps depth minus one arrays inside the top object: nested(32) is the object
  // plus 31 brackets, which is exactly kMaxDepth.
  auto nested = [](int depth) {
    return "{\n\"Signature\": \"ID_PING\", \"a\": " + std::string(static_cast<size_t>(depth - 1), '[') +
           std::string(static_cast<size_t>(depth - 1), ']') + "\n}\n";
  };
  // wide(100) sits exactly at a value limit of 100 and wide(101) one over it, as the cases below
  // use them.
  auto wide = [](size_t values) {
    std::string t = "{\n\"Signature\": \"ID_PING\", \"a\": [0";
    for (size_t i = 4; i < values; ++i) t += ",1";  // the counted values: root, 2 members, array, elements
    return t + "]\n}\n";
  };
  const struct {
    const char* name;
    std::string text;
    size_t valueLimit;
    bool ok;
  } cases[] = {
      {"depth at the limit", nested(Json::Reader2::kMaxDepth), 0, true},
      {"one deeper", nested(Json::Reader2::kMaxDepth + 1), 0, false},
      {"100000 deep", nested(100000), 0, false},
      {"values at the limit", wide(100), 100, true},
      {"one value more", wide(101), 100, false},
      {"no value limit", wide(100000), 0, true},
      {"brackets in strings do not count", "{\n\"Signature\": \"ID_PING\", \"a\": \"" + std::string(500, '[') +
                                               "\\\"" + std::string(500, ',') + "\"\n}\n", 10, true},
      {"brackets in comments do not count", "{\n/* [[[[,,,, \" */ \"Signature\": \"ID_PING\" // [[[,,,\n}\n", 4, true},
      {"a quote in a comment hides nothing", "{\n/* \" */ \"a\": [1,1,1,1,1,1] /* \" */\n}\n", 4, false},
      {"a line comment ends at a carriage return", "{\n// x\r\"a\": [1,1,1,1,1,1]\n}\n", 4, false},
  };
  for (const auto& c : cases) {
    Json::Reader2 r;
    r.SetValueLimit(c.valueLimit);
    r.SetFrameLimit(std::max(c.text.size(), kPing.size()));  // each frame just fits
    // The ping behind the tested frame shows that a refusal consumes exactly one frame.
    const std::string frame = c.text + kMark + kPing + kMark;
    ASSERT_TRUE(r.AddData(frame.data(), static_cast<int>(frame.size())));
    Json::Value v;
    EXPECT_EQ(r.TakeFrame(v), c.ok ? Json::Reader2::kFrame : Json::Reader2::kTooLarge) << c.name;
    // A refused frame that has a top-level Signature yields an object holding only that text.
    if (!c.ok && c.text.find("\"Signature\"") != std::string::npos) {
      EXPECT_EQ(v.getMemberNames(), std::vector<std::string>{"Signature"}) << c.name;
      EXPECT_EQ(v["Signature"].asString(), "ID_PING") << c.name;
    }
    EXPECT_EQ(r.TakeFrame(v), Json::Reader2::kFrame) << c.name << ": the frame behind it";
  }
  Json::Reader2 r;
  // One byte short of the ping's length: the frame counts as too large yet is still named by its
  // Signature.
  r.SetFrameLimit(kPing.size() - 1);
  const std::string two = kPing + kMark + kPing + kMark;
  ASSERT_TRUE(r.AddData(two.data(), static_cast<int>(two.size())));
  Json::Value v;
  EXPECT_EQ(r.TakeFrame(v), Json::Reader2::kTooLarge) << "longer than the frame limit";
  EXPECT_EQ(v["Signature"].asString(), "ID_PING");
  // A limit equal to the exact length lets the second ping parse, since only longer frames are
  // refused.
  r.SetFrameLimit(kPing.size());
  EXPECT_EQ(r.TakeFrame(v), Json::Reader2::kFrame);
}

// What names a frame too large to parse: texts of the top level only, as JSON reads them.
TEST(JsonBounds, TopLevelTextsAreTakenWithoutTheRest) {
  // Only top-level Signature and TAG_ID values that are strings are taken; nested ones,
  // non-strings, names appearing as values, a 300-character text and a text cut short give
  // nothing, escapes are decoded and comments skipped.
  const struct {
    const char* name;
    std::string text;
    Json::Value expected;
  } cases[] = {
      {"both, around a list", R"({ "RtoList": {"Signature": "inner", "0": ["TAG_ID", "x"]}, "Signature": "ID_X", "TAG_ID": "7" })",
       [] {
         Json::Value v;
         v["Signature"] = "ID_X";
         v["TAG_ID"] = "7";
         return v;
       }()},
      {"a value that is no text is missing", R"({ "TAG_ID": 7, "Signature": {"a": "b"} })", Json::Value(Json::objectValue)},
      {"escapes and comments", "{ /* \"Signature\": \"no\" */ \"Sig\\u006eature\": \"ID_\\\"Y\" // x\n }",
       [] {
         Json::Value v;
         v["Signature"] = "ID_\"Y";
         return v;
       }()},
      {"a name that is a value", R"({ "a": "Signature", "b": "c" })", Json::Value(Json::objectValue)},
      {"a text longer than a name", "{ \"Signature\": \"" + std::string(300, 'x') + "\" }", Json::Value(Json::objectValue)},
      {"cut short", R"({ "Signature": "ID_)", Json::Value(Json::objectValue)},
  };
  for (const auto& c : cases) {
    const Json::Value got = JsonFrame::TopLevelTexts(c.text.data(), c.text.data() + c.text.size(), {"Signature", "TAG_ID"});
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// StyledSizeWithin must accept half again the real styled size and refuse half of it; for a single
// 10000-byte text it refuses 4096 and accepts 10100.
TEST(JsonBounds, StyledSizeEstimateCoversTheWriterAndStopsEarly) {
  Json::Value v(Json::objectValue);
  v["Signature"] = "ID_PING";
  Json::Value* at = &v["Deep"];
  // Twenty nested objects deepen the indentation, which the estimate must cover.
  for (int i = 0; i < 20; ++i) at = &(*at)["n"];
  for (int i = 0; i < 50; ++i) (*at)[std::to_string(i)] = Json::Value(Json::arrayValue).append(i);
  const size_t styled = JsonFrame::StyledText(v).size();
  EXPECT_TRUE(JsonFrame::StyledSizeWithin(v, styled + styled / 2));
  EXPECT_FALSE(JsonFrame::StyledSizeWithin(v, styled / 2));
  Json::Value text(Json::objectValue);
  text["a"] = std::string(10000, 'x');
  EXPECT_FALSE(JsonFrame::StyledSizeWithin(text, 4096));
  EXPECT_TRUE(JsonFrame::StyledSizeWithin(text, 10100));
}

// A frame must start with "{" and a line feed, end with "}", a line feed and the mark, keep the
// Cyrillic bytes unescaped and sort the member names.
TEST(JsonFrame, WriterKeepsUtf8AndTheFrameShape) {
  Json::Value v;
  v["Signature"] = "ID_RTO_EVENT";
  v["Name"] = "Зона №1";
  v["Nested"]["b"] = "2";
  const std::string frame = JsonFrame::Frame(v);
  EXPECT_EQ(frame.substr(0, 2), "{\n");
  EXPECT_EQ(frame.substr(frame.size() - 4), "}\n" + kMark);
  EXPECT_NE(frame.find("Зона №1"), std::string::npos);
  EXPECT_EQ(frame.find("\\u"), std::string::npos);
  EXPECT_LT(frame.find("\"Name\""), frame.find("\"Signature\""));  // sorted keys
}
