// Texts in a controller's own character set: the ROM text store, the lookups built on it and their defaults, the
// name words and the hardware names. Most cases use a fixture store where R(n) is "R<n>".
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "codemaps.h"
#include "eventtexts.h"
#include "hardwarenames.h"
#include "namewords.h"
#include "paramtexts.h"
#include "returncodetexts.h"
#include "romtexts.h"
#include "statetexts.h"
#include "textformat.h"
#include "RtoEvent.h"
#include "RtoStates.h"

namespace {

// Writes a store where R(n) is "R<n>" except the numbers in `texts` (given texts; an
// empty one leaves the number out), and loads it.
int LoadFixture(const QTemporaryDir& dir, const std::map<unsigned, std::string>& texts = {}) {
  // The file opens with a comment line and a blank line, so the loader has to skip both before any
  // numbered line counts.
  QByteArray data = "# fixture\n\n";
  for (unsigned n = 0; n < kRomTextCount; ++n) {
    auto it = texts.find(n);
    // Default lines end in "\n" and given texts end in "\r\n", so one load mixes both line
    // endings. An empty given text writes no line at all, which is how a test makes a number
    // missing.
    if (it == texts.end())
      data += QByteArray::number(n) + "\tR" + QByteArray::number(n) + "\n";
    else if (!it->second.empty())
      data += QByteArray::number(n) + "\t" + QByteArray(it->second.c_str()) + "\r\n";
  }
  // The file lives in the test's temporary directory, so it is removed together with `dir`.
  const QString path = dir.filePath("RomTexts.txt");
  QFile f(path);
  // A write failure returns -2, which LoadRomTexts never returns; that keeps it apart from the -1
  // for a missing file.
  if (!f.open(QIODevice::WriteOnly)) return -2;
  f.write(data);
  f.close();
  return LoadRomTexts(path);
}

// The path comes from the V46_SHIPPED_ROMTEXTS macro, so this file builds only where that macro
// expands to a string literal.
QString ShippedFile() { return QStringLiteral(V46_SHIPPED_ROMTEXTS); }

// A text as UTF-8: a failure prints it as text (a QString it would print as bytes).
std::string Utf8(const QString& s) { return s.toStdString(); }

class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The fixture writes every number below kRomTextCount except 647, whose given text is empty.
    // The expected count is therefore kRomTextCount - 1, and 759 carries a given text instead of
    // "R759".
    ASSERT_EQ(LoadFixture(dir, {{759, "Занято"}, {647, ""}}), int(kRomTextCount) - 1);
  }
  QTemporaryDir dir;
};

// Wraps the output-parameter form of GetProtocolParamsString so that a row can compare a plain
// UTF-8 string.
std::string Param(uint8_t type, uint16_t data) {
  QString s;
  GetProtocolParamsString(type, data, s);
  return Utf8(s);
}

// 776 loads and 777 reads empty, so 777 is the first number past the store. A left-out number
// (647), a number past the end and 0xFFFFFFFF all read as "" rather than null; EXPECT_STREQ tells
// the two apart.
TEST_F(Texts, StoreLookupAndMissingNumbers) {
  EXPECT_STREQ(GetRomText(0), "R0");
  EXPECT_STREQ(GetRomText(776), "R776");
  EXPECT_STREQ(GetRomText(759), "Занято");
  EXPECT_STREQ(GetRomText(647), "");
  EXPECT_STREQ(GetRomText(777), "");
  EXPECT_STREQ(GetRomText(0xFFFFFFFFu), "");
  QString s;
  QGetRomText(759, s);
  EXPECT_EQ(Utf8(s), "Занято");
  // RomTextToQString takes bytes in the controller's own character set, not the UTF-8 that the
  // store file holds.
  RomTextToQString("\x4B\x79\x78\xBD\xC7", s);  // a display-set text
  EXPECT_EQ(Utf8(s), "Кухня");
}

TEST_F(Texts, StoreFileRulesAndBadLines) {
  const QString path = dir.filePath("bad.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#\t1 comment\n"
          "5\tfive \n"             // trailing blank kept
          "6\tsix\twith tab\r\n"  // the text runs to the line end
          "abc\tx\n777\tx\n12\n\tx\n-1\tx\n00007\tx\n"
          "8\t\xFF\xFE\n"          // not UTF-8
          "9\t\n");              // an empty text
  // 70 letters of two bytes each, longer than kRomTextMaxChars. The stored text is cut to
  // kRomTextMaxChars characters, counted as characters rather than bytes.
  QByteArray longText;
  for (int i = 0; i < 70; ++i) longText += "Ж";
  f.write("10\t" + longText + "\n5\tfive again\n");
  f.close();
  // A repeated number counts each time it is read and the later text replaces the earlier one. An
  // empty text also counts as a loaded line.
  EXPECT_EQ(LoadRomTexts(path), 5);  // 5, 6, 9 (empty), 10, 5 again
  EXPECT_STREQ(GetRomText(5), "five again");
  EXPECT_STREQ(GetRomText(6), "six\twith tab");
  EXPECT_STREQ(GetRomText(7), "");
  EXPECT_STREQ(GetRomText(8), "");
  EXPECT_EQ(QString::fromUtf8(GetRomText(10)).size(), kRomTextMaxChars) << GetRomText(10);
  // Number 0 was loaded by SetUp but is absent from bad.txt, so a load replaces the whole store
  // rather than merging into it.
  EXPECT_STREQ(GetRomText(0), "");  // the old store is gone

  // A missing file returns -1 and still clears the store, as the empty read of 5 that follows
  // shows.
  EXPECT_EQ(LoadRomTexts(dir.filePath("missing.txt")), -1);
  EXPECT_STREQ(GetRomText(5), "");
}

TEST_F(Texts, ReturnCodes) {
  struct Row {
    unsigned code, text;
  };
  // Several codes, and codes outside the table such as 0xFFFF, all map to 41.
  const Row numbers[] = {{0, 79}, {1, 217}, {4, 4}, {7, 46}, {8, 41}, {12, 41}, {17, 353}, {43, 518},
                         {49, 34}, {57, 41}, {58, 468}, {59, 759}, {60, 41}, {0xFFFF, 41}};
  for (const Row& r : numbers) EXPECT_EQ(GetErrorCodeText(r.code), r.text) << r.code;

  struct Text {
    unsigned code;
    bool fname;
    const char* text;
  };
  // Code 12 maps to 41 yet prints "E012" rather than "R41", so a code mapped to 41 is written as
  // its number. With fname false even 59 prints its number. Numbers are padded to at least three
  // digits and are not cut, as 1000 → "E1000" shows.
  const Text texts[] = {{59, true, "Занято"}, {12, true, "E012"}, {59, false, "E059"}, {0, true, "R79"},
                        {9, true, "E009"},  // its text is missing from the store
                        {1000, true, "E1000"}};
  for (const Text& t : texts) {
    QString s;
    GetReturnCodeString(t.code, t.fname, s);
    EXPECT_EQ(Utf8(s), t.text) << t.code;
  }
}

TEST_F(Texts, ParameterTexts) {
  struct Row {
    uint8_t type;
    uint16_t data;
    const char* text;
  };
  // Outputs such as "R1192" and "R2661" are R119 or R266 followed by a byte value, not store
  // numbers past the end. For 0x0203, type 19 prints R119, the high byte 2, then R343. Type 3 with
  // 300 (0x12C) prints the high byte 1 and then the low byte as "2Ch". Types 0, 2, 17, 30, 32 and
  // 255 give "".
  const Row rows[] = {
      {1, 0xFFFF, "R149"},          {1, 5, "R87 N5"},
      {3, 254, "R170: 254"},        {3, 300, "R170: 1[2Ch]"},
      {4, 7, "R203 N7"},            {5, 3, "R119 N3"},
      {6, 9, "R445"},               {7, 0xFFFF, "R149"},
      {7, 2, "R224 N2"},            {8, 0xFFFF, "R511R149"},
      {8, 4, "R510 N4"},            {9, 0x1234, "R27"},
      {10, 12, "R445 R224 N12"},    {11, 3, "R445 R224 N3"},
      {12, 0, "R558 1"},            {13, 1, "R557"},
      {14, 3, "R343"},              {14, 14, "R320"},
      {14, 20, "R11"},              {14, 21, ""},
      {15, 9, "R567 N9"},           {16, 59, "R240: Занято"},
      {16, 12, "R240: E012"},       {16, 9, "R240: E009"},
      {18, 5, "R240 5"},            {19, 0x0203, "R1192 R343"},
      {19, 0x02FF, "R1192 "},       {20, 0x0102, "R267: 1 R226: 2"},
      {21, 300, "R266 300"},        {22, 0x0100, "R2661 R341"},
      {23, 0, "R698: R341"},        {24, 20, "R699: R11"},
      {25, 1, "R702 N1"},           {26, 4, "R558: R342"},
      {27, 5, "R711: R358"},        {28, 30, "30 R333"},
      {29, 0x00D2, "R381: 26.0V"},  {29, 0x0000, "R381: 0.5V"},
      {29, 0x0302, "R736 R1193:2"}, {29, 0x09FF, "R527:>255"},
      {29, 0x0905, "R527: 5"},      {29, 0x0A00, ""},
      {31, 0, "COM"},               {31, 1, "Ethernet"},
      {31, 2, "Unknown connection"}, {0, 1, ""},
      {2, 1, ""},                   {17, 1, ""},
      {30, 1, ""},                  {32, 1, ""},
      {255, 1, ""},
  };
  // Type and data are streamed so that a failing row can be identified. Type is cast to int so it
  // prints as a number rather than a character.
  for (const Row& r : rows) EXPECT_EQ(Param(r.type, r.data), r.text) << int(r.type) << " " << r.data;
  // A state parameter is the full text of the state code.
  EXPECT_EQ(Param(9, 0x0101), GetStateString(0x0101, true, false));
}

TEST_F(Texts, ParameterTextBounds) {
  std::string euro, cyr;
  for (int i = 0; i < 70; ++i) euro += "€";
  for (int i = 0; i < 62; ++i) cyr += "Ж";
  ASSERT_GT(LoadFixture(dir, {{87, euro}, {170, cyr}}), 0);
  // "€" is 3 bytes in UTF-8. 42 of them take 126 bytes and a 43rd would need 129, so the text
  // stops at 42 whole characters.
  EXPECT_EQ(Param(1, 5), euro.substr(0, 42 * 3));  // 127 bytes at most
  // 62 two-byte letters plus ':' make 63 characters but only 125 bytes, so here the character
  // limit is the one that applies.
  EXPECT_EQ(Param(3, 1), cyr + ":");               // 63 characters at most
}

TEST_F(Texts, EventAndStateDefaults) {
  QString s;
  GetEventString(0x7777, true, false, s);
  EXPECT_EQ(Utf8(s), "R208");
  EXPECT_STREQ(GetStateString(0x7777, true, false), "R27");
  // 0xFFFF is also the end marker of the state table, and it must give the default rather than
  // match the marker row.
  EXPECT_STREQ(GetStateString(0xFFFF, false, false), "R27");
  // A row whose texts are missing falls back to the default too.
  const EventStringRecord& accepted = EventStringArray[1];
  const StateStringRecord& first = StateStringArray[1];
  // Clearing the texts of row 1 in each table checks that a known code whose store text is empty
  // also falls back to the default instead of returning "".
  ASSERT_GT(LoadFixture(dir, {{accepted.fullText, ""}, {accepted.shortText, ""}, {first.fullText, ""}}), 0);
  GetEventString(accepted.code, true, false, s);
  EXPECT_EQ(Utf8(s), "R208") << "0x" << std::hex << accepted.code;
  GetEventString(accepted.code, false, false, s);
  EXPECT_EQ(Utf8(s), "R208") << "0x" << std::hex << accepted.code;
  EXPECT_STREQ(GetStateString(first.code, true, false), "R27") << "0x" << std::hex << first.code;
}

TEST(ShippedTexts, EveryUsedNumberHasAText) {
  ASSERT_GT(LoadRomTexts(ShippedFile()), 0) << ShippedFile().toStdString();
  // Collects every store number the code can request: the fixed list, the return-code texts for
  // codes 0..63 and both texts of every event and state row. Each must be below kRomTextCount and
  // non-empty in the shipped file.
  std::set<unsigned> used = {208, 27,  52,  149, 87,  170, 203, 119, 445, 224, 511, 510, 558, 557, 567, 240, 267,
                             226, 266, 698, 699, 702, 711, 333, 381, 736, 527, 312, 53,  131, 175, 295, 638};
  for (unsigned a = 0; a <= 20; ++a) EXPECT_STRNE(GetBCPTrainAreaName(a), "") << "area " << a;
  for (unsigned c = 0; c < 64; ++c)
    if (GetErrorCodeText(c) != kNoReturnCodeText) used.insert(GetErrorCodeText(c));
  // The braced pair calls the initializer-list overload of insert, adding both the full and the
  // short text number.
  for (const EventStringRecord* r = EventStringArray; r->code != 0xFFFF; ++r) used.insert({r->fullText, r->shortText});
  for (const StateStringRecord* r = StateStringArray; r->code != 0xFFFF; ++r) used.insert({r->fullText, r->shortText});
  for (unsigned n : used) {
    EXPECT_LT(n, kRomTextCount) << "text " << n;
    EXPECT_STRNE(GetRomText(n), "") << "text " << n;
  }
}

TEST(ShippedTexts, EventAndStateTextsSayWhatTheObjectVocabularySays) {
  ASSERT_GT(LoadRomTexts(ShippedFile()), 0);
  // The controller's own words where the object vocabulary keeps a mistyped text.
  const std::map<uint16_t, std::string> eventWords = {{0x0706, "Команда пользователя"}, {0x060A, "Кнопка выхода"}};
  const std::map<uint16_t, std::string> stateWords = {{0x0109, "Ошибка ДР"}};
  QString s;
  // Each compliance row's event text must equal the FriendlyName of the object it maps to, except
  // the codes listed in eventWords.
  for (const auto* p = RTO_V46EventComplianceList; p->V46ID != 0xFFFF; ++p) {
    GetEventString(p->V46ID, true, false, s);
    auto it = eventWords.find(p->V46ID);
    const char* word = it != eventWords.end() ? it->second.c_str() : FindRtoEvent(p->RTOID).FriendlyName;
    EXPECT_EQ(Utf8(s), word) << std::hex << p->V46ID;
  }
  for (const auto* p = RTO_V46StateComplianceList; p->V46ID != 0xFFFF; ++p) {
    auto it = stateWords.find(p->V46ID);
    const char* word = it != stateWords.end() ? it->second.c_str() : FindRtoState(p->RTOID).FriendlyName;
    EXPECT_STREQ(GetStateString(p->V46ID, true, false), word) << std::hex << p->V46ID;
  }
  struct Own {
    uint16_t code;
    bool full;
    const char* text;
  };
  // These codes have no compliance row, so their texts are checked directly. 0x7777 short is the
  // unknown-event default, the same path that gives "R208" in the fixture.
  const Own own[] = {{0x210B, true, "Потеря связи с БЦП"},
                     {0x210C, true, "Связь с БЦП восстановлена"},
                     {0x0802, true, "Выход"},
                     {0x7777, false, "Неизвестное событие"}};
  for (const Own& o : own) {
    GetEventString(o.code, o.full, false, s);
    EXPECT_EQ(Utf8(s), o.text) << "0x" << std::hex << o.code << (o.full ? " full" : " short");
  }
}

TEST(TextTables, CodesUniqueAndComplete) {
  // The first six event rows are checked in this exact order.
  const uint16_t head[] = {0, 1, 0x8280, 0x8282, 0x8281, 0x8301};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(EventStringArray[i].code, head[i]) << "row " << i;
  std::set<uint16_t> events, states;
  for (const EventStringRecord* r = EventStringArray; r->code != 0xFFFF; ++r) {
    EXPECT_TRUE(events.insert(r->code).second) << std::hex << r->code;
    EXPECT_LE(r->eventClass, 4) << "0x" << std::hex << r->code;
  }
  for (const StateStringRecord* r = StateStringArray; r->code != 0xFFFF; ++r) {
    EXPECT_TRUE(states.insert(r->code).second) << std::hex << r->code;
    EXPECT_LE(r->stateClass, 15) << "0x" << std::hex << r->code;
  }
  for (const auto* p = RTO_V46EventComplianceList; p->V46ID != 0xFFFF; ++p)
    EXPECT_EQ(events.count(p->V46ID), 1u) << "event 0x" << std::hex << p->V46ID << " has no text";
  for (const auto* p = RTO_V46StateComplianceList; p->V46ID != 0xFFFF; ++p)
    EXPECT_EQ(states.count(p->V46ID), 1u) << "state 0x" << std::hex << p->V46ID << " has no text";
  // 0x210B and 0x210C also need rows, since the connection records carry these codes.
  for (uint16_t link : {0x210B, 0x210C}) EXPECT_EQ(events.count(link), 1u) << "event 0x" << std::hex << link << " has no text";
}

TEST(NameWords, BuiltInAndUserWords) {
  char user[128][kUserWordBytes] = {};
  std::strcpy(user[0], "Склад ГСМ");
  std::strcpy(user[2], "Третье");
  // The user word in the last slot fills all kUserWordBytes bytes, so the lookup must stop at the
  // bound. Id 255 reads it as exactly kUserWordBytes 'z' characters.
  std::memset(user[127], 'z', kUserWordBytes);  // no terminator: read to its bound
  const UserWordLookup lookup = [&](unsigned i) { return i < 128 ? user[i] : nullptr; };
  struct Row {
    unsigned id;
    int result;
    std::string word;
  };
  // Ids 1..50 are built-in words and 0 gives "". 51..127 and 256 fail with 1 and leave the string
  // as it was. From 128 upward the id selects user slot id - 128, and an empty slot (129) gives ""
  // with result 0.
  const Row rows[] = {{0, 0, ""},         {1, 0, "Бухгалтерия"},    {6, 0, "ДИП"},
                      {41, 0, "Тревожн. кнопка"}, {48, 0, "Тамбур-шлюз"}, {50, 0, "Офис"},
                      {51, 1, "untouched"}, {100, 1, "untouched"},    {127, 1, "untouched"},
                      {128, 0, "Склад ГСМ"}, {130, 0, "Третье"},       {129, 0, ""},
                      {255, 0, std::string(kUserWordBytes, 'z')},     {256, 1, "untouched"}};
  for (const Row& r : rows) {
    QString s = "untouched";
    EXPECT_EQ(get_WordByID(r.id, lookup, s), r.result) << r.id;
    EXPECT_EQ(Utf8(s), r.word) << r.id;
  }
  QString s;
  // With an empty lookup a user id still succeeds, with an empty word.
  EXPECT_EQ(get_WordByID(130, UserWordLookup(), s), 0);  // no user words yet
  EXPECT_EQ(Utf8(s), "");
  // Six bytes leave room for 5 bytes of text. Two two-byte letters take 4, and a third would need
  // 6, so the copy stops before splitting a character.
  char buf[6] = "xxxxx";
  EXPECT_EQ(get_WordByID(1, lookup, buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), "Бу");  // cut before a split character
  // A failing id leaves the buffer exactly as the last call wrote it.
  EXPECT_EQ(get_WordByID(100, lookup, buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), "Бу");
}

TEST(HardwareNames, TypesDevicesAndCustomNames) {
  QString s;
  GetHardwareTypeName(1, s);
  EXPECT_EQ(Utf8(s), "БЦП");
  GetHardwareTypeName(52, s);
  EXPECT_FALSE(s.isEmpty()) << "type 52";
  GetHardwareTypeName(53, s);
  EXPECT_EQ(Utf8(s), "СУ тип [53]");
  // GetHardwareStringName writes the number plainly, while GetHardwareName pads it to five digits
  // (42 → "00042"). An unnamed type prints its number in brackets.
  EXPECT_EQ(Utf8(GetHardwareStringName(1, 1234)), "БЦП N1234");
  EXPECT_EQ(Utf8(GetHardwareStringName(200, 65535)), "СУ тип [200] N65535");
  EXPECT_EQ(Utf8(GetHardwareName(1, 42)), "БЦП №00042");
  EXPECT_STREQ(GetRCustomStringName(7), "Имя ????");
  std::set<std::string> names;
  for (unsigned t = 0; t < kHardwareTypeCount; ++t) EXPECT_TRUE(names.insert(HWTNames[t]).second) << t;
}

// The date and time fields are written as "%02d" writes them, for every byte a controller
// may send.
TEST(TextFormat, TwoDigitFieldsAreWhatPrintfWrites) {
  for (unsigned v = 0; v < 256; ++v) {
    const unsigned w = 255 - v;
    // Covers every byte value, including 100..255 where "%02d" writes three digits. The third
    // field stays in 0..6, so it always gets a leading zero.
    EXPECT_EQ(TwoDigitFields({v, w, v % 7}, ':'), Format("%02d:%02d:%02d", v, w, v % 7)) << v;
  }
  // An empty list gives "" with no separator.
  EXPECT_EQ(TwoDigitFields({}, '.'), "");
}

}  // namespace
