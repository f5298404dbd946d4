// The character chain: display set to Windows-1251 to UTF-8, with its output bound.
#include <gtest/gtest.h>

#include <QString>
#include <QTextCodec>
#include <cstring>
#include <string>

#include "charchain.h"

namespace {

const char kZone1251[] = "\xC7\xEE\xED\xE0 :";  // "Зона :" in Windows-1251

TEST(CharChain, ZonePrefixFitsOrIsCut) {
  char out[32];
  EXPECT_EQ(cp2utf(kZone1251, out, sizeof out), 11);
  EXPECT_EQ(std::string(out), "Зона :");
  EXPECT_EQ(std::strlen(out), 10u);

  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(cp2utf(kZone1251, out, 10), -1);
  EXPECT_EQ(std::string(out), "Зона ");  // five characters, nine bytes, then the terminator
  EXPECT_EQ(out[10], 'x');                // nothing written past the bound

  EXPECT_EQ(cp2utf(kZone1251, out, 11), 11);
  EXPECT_EQ(cp2utf(kZone1251, nullptr, 0), 11);  // count only
}

TEST(CharChain, Bounds) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(cp2utf("ab", out, 0), -1);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(cp2utf("ab", out, 1), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(cp2utf("", out, 1), 1);
  EXPECT_EQ(cp2utf(nullptr, out, 4), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(cp2utf("\xC0", out, 2), -1);  // a two-byte character is not split
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(cp2utf("\xC0", out, 3), 3);
}

TEST(CharChain, ThreeByteCharactersSurviveAndUnassignedByteIsSkipped) {
  char out[64];
  EXPECT_EQ(cp2utf("1\x96" "2", out, sizeof out), 6);  // en dash
  EXPECT_EQ(std::string(out), "1\xE2\x80\x93" "2");
  EXPECT_EQ(cp2utf("\xB9" "5", out, sizeof out), 5);  // numero sign
  EXPECT_EQ(std::string(out), "№5");
  EXPECT_EQ(cp2utf("\xAB\x88\xBB", out, sizeof out), 8);  // quotes and the euro sign
  EXPECT_EQ(std::string(out), "«€»");
  EXPECT_EQ(cp2utf("A\x98" "B", out, sizeof out), 3);
  EXPECT_EQ(std::string(out), "AB");
  // "в" (2 bytes), "„" (3), "–" (3): the dash does not fit in 8 bytes with the terminator
  EXPECT_EQ(cp2utf("\xE2\x84\x96", out, 8), -1);
  EXPECT_EQ(std::string(out), "в„");
}

TEST(CharChain, EveryAssignedByteMatchesTheStandardCodePage) {
  QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
  ASSERT_NE(codec, nullptr);
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;
    const char in[2] = {char(b), 0};
    char out[8];
    ASSERT_GT(cp2utf(in, out, sizeof out), 1) << b;
    EXPECT_EQ(QString::fromUtf8(out), codec->toUnicode(in, 1)) << b;
  }
}

TEST(CharChain, DisplaySetToWindows1251) {
  struct Row {
    uint8_t dev, rus;
  };
  // Letters that look Latin share the Latin codes; 'н' is 0xBD, 'я' 0xC7, 'Ё' 0xA2.
  const Row rows[] = {{0xED, '!'}, {0xBD, 0xED}, {0x41, 0xC0}, {0xC7, 0xFF}, {0xA2, 0xA8},
                      {0x31, 0x31}, {0x96, 0x96}, {0x21, 0x21}, {0x00, 0x00}, {0x7F, 0x7F}};
  for (const Row& r : rows) EXPECT_EQ(DevToRus(r.dev), r.rus) << int(r.dev);
  // Every Cyrillic letter goes there and back.
  for (int b = 0xC0; b < 256; ++b) EXPECT_EQ(DevToRus(RusToDev(uint8_t(b))), b) << b;
  EXPECT_EQ(DevToRus(RusToDev(0xA8)), 0xA8);
  EXPECT_EQ(DevToRus(RusToDev(0xB8)), 0xB8);
  EXPECT_EQ(RusWinCharSet[88], 0);
}

TEST(CharChain, DisplayStringsInPlaceBoundedAndToUtf8) {
  char text[] = "\x4B\x79\x78\xBD\xC7\xED";  // "Кухня!" in the display set
  DevToRusStr(text, text, sizeof text);
  EXPECT_EQ(std::string(text), "\xCA\xF3\xF5\xED\xFF!");
  char small[3];
  DevToRusStr("\x41\x42\x43\x45", small, sizeof small);  // "АВСЕ": cut to two letters
  EXPECT_EQ(std::string(small), "\xC0\xC2");
  char utf8[48];
  EXPECT_EQ(DevToUtf8("\x4B\x79\x78\xBD\xC7", utf8, sizeof utf8), 11);
  EXPECT_EQ(std::string(utf8), "Кухня");
}

}  // namespace
