// The quick check must agree with Qt's decoder, which makes the texts that are not kept.
#include <gtest/gtest.h>

#include <QString>
#include <random>

#include "validutf8.h"

namespace {

bool KeptByQt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())).toStdString() == s; }

TEST(ValidUtf8, TheQuickCheckAgreesWithQtsDecoder) {
  const std::string table[] = {
      "", "plain", std::string("a\0b", 3), "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
      "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xD0\x94\xD0\xB0", "a\xEF\xBB\xBF",
      // not kept: a lead byte alone, overlong forms, surrogates, above U+10FFFF, cut short,
      // a stray continuation byte, a leading byte order mark
      "\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80", "\xFF", "\xE2\x82", "\xF0\x90\x80", "a\xBF", "\xEF\xBB\xBFhi", "\xC2\x41"};
  for (const std::string& s : table) EXPECT_EQ(KeptByUtf8Decoding(s), KeptByQt(s)) << testing::PrintToString(s);

  // Random short byte strings, biased towards the bytes that make multi-byte sequences.
  std::mt19937 random(7);
  const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB, 0xBF, 0xC0, 0xC2,
                                       0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int n = 0; n < 200000; ++n) {
    std::string s(random() % 6, '\0');
    for (char& c : s) c = static_cast<char>(interesting[random() % sizeof interesting]);
    ASSERT_EQ(KeptByUtf8Decoding(s), KeptByQt(s)) << testing::PrintToString(s);
  }
}

TEST(ValidUtf8, AValueIsCopiedAsItIsOrWithItsBadTextsReplaced) {
  Json::Value good(Json::objectValue);
  good["Signature"] = "ID_PING";
  good["Да"] = Json::Value(Json::arrayValue);
  good["Да"].append("текст");
  good["Да"].append(7);
  EXPECT_EQ(WithValidUtf8(good), good);

  Json::Value bad = good;
  bad["K\xFE"] = "a\xC0\x80";
  bad["Да"].append("\xE2\x82");
  const Json::Value fixed = WithValidUtf8(bad);
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(fixed["Signature"], "ID_PING");
  EXPECT_EQ(fixed["K" + replacement].asString(), "a" + replacement + replacement);
  EXPECT_EQ(fixed["Да"][2].asString(), QString::fromUtf8("\xE2\x82").toStdString());
  EXPECT_EQ(fixed["Да"][1], 7);
}

}  // namespace
