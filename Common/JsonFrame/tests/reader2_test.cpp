#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonframe.h"
#include "reader2.h"

namespace {

const std::string kMark("\xF8\xEF");
const std::string kPing = "{\n   \"Signature\" : \"ID_PING\"\n}\n";

// Feeds `input` in pieces of `chunk` bytes (0: all at once) and collects what the reader
// yields after each piece, the way the server's dispatcher calls it.
std::vector<std::string> Feed(Json::Reader2& r, const std::string& input, size_t chunk) {
  std::vector<std::string> got;
  const size_t step = chunk == 0 ? input.size() : chunk;
  for (size_t at = 0; at < input.size(); at += step) {
    const std::string piece = input.substr(at, step);
    EXPECT_TRUE(r.AddData(piece.data(), static_cast<int>(piece.size())));
    Json::Value v;
    for (Json::Reader2::FrameResult res; (res = r.TakeFrame(v)) != Json::Reader2::kNoFrame;)
      got.push_back(res == Json::Reader2::kFrame ? JsonFrame::GetString(v, "Signature") : "<bad>");
  }
  return got;
}

}  // namespace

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
      EXPECT_EQ(r.HeldBytes(), c.heldAfter) << c.name;
    }
  }
}

TEST(Reader2, MarkCompletesTheFrameOnlyWithItsSecondByte) {
  Json::Reader2 r;
  std::string head = kPing + "\xF8";
  ASSERT_TRUE(r.AddData(head.data(), static_cast<int>(head.size())));
  Json::Value v;
  EXPECT_FALSE(r.GetValue(v));
  EXPECT_EQ(r.HeldBytes(), head.size());
  ASSERT_TRUE(r.AddData("\xEF", 1));
  EXPECT_TRUE(r.GetValue(v));
  EXPECT_EQ(v["Signature"].asString(), "ID_PING");
  EXPECT_FALSE(r.GetValue(v));
  int len = -1;
  EXPECT_EQ(r.GetBuffer(len), nullptr);
  EXPECT_EQ(len, 0);
}

TEST(Reader2, LimitRefusesAnEndlessFrameButNotCompleteOnes) {
  Json::Reader2 r;
  r.SetLimit(1000);
  const std::string filler(600, ' ');
  // Complete frames of any size pass as long as what stays unframed is under the limit.
  const std::string big = "{\n\"Signature\": \"ID_BIG\", \"x\": \"" + std::string(5000, 'a') + "\"\n}\n" + kMark;
  EXPECT_TRUE(r.AddData(big.data(), static_cast<int>(big.size())));
  Json::Value v;
  EXPECT_TRUE(r.GetValue(v));
  EXPECT_TRUE(r.AddData(filler.data(), static_cast<int>(filler.size())));
  EXPECT_FALSE(r.AddData(filler.data(), static_cast<int>(filler.size())));  // 1200 unframed
  EXPECT_EQ(r.HeldBytes(), filler.size());
}

TEST(Reader2, DeepNestingAndWrongTypesDoNotThrow) {
  Json::Reader2 r;
  const std::string deep = "{\n\"a\":" + std::string(100000, '[') + kMark;
  ASSERT_TRUE(r.AddData(deep.data(), static_cast<int>(deep.size())));
  Json::Value v;
  EXPECT_EQ(r.TakeFrame(v), Json::Reader2::kBadFrame);
  const std::string typed = "{\n\"Signature\": {\"x\": 1}, \"Login\": [1]\n}\n" + kMark;
  ASSERT_TRUE(r.AddData(typed.data(), static_cast<int>(typed.size())));
  ASSERT_EQ(r.TakeFrame(v), Json::Reader2::kFrame);
  EXPECT_EQ(JsonFrame::GetString(v, "Signature"), "");
  EXPECT_EQ(JsonFrame::GetString(v, "Login", "none"), "none");
  EXPECT_TRUE(JsonFrame::Member(JsonFrame::Member(v, "Login"), "x").isNull());
}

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
