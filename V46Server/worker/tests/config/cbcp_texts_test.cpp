// Texts that need controller words or registry objects: object number texts, name words,
// protocol lines and object events of event records.
#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>

#include "cbcp.h"
#include "codemaps.h"
#include "configtest.h"
#include "eventtexts.h"
#include "romtexts.h"
#include "rtoregistry.h"

namespace {

using cfgtest::MakeBcp;
using cfgtest::Ron;

// 4660 is 0x1234, which is why the object ids below start with the bytes 0x34, 0x12.
constexpr uint16_t kSerial = 4660;
constexpr uint16_t kOther = 99;
constexpr uint32_t kMarch1st2000 = 60u * 86400u + 3661u;  // 01.03.2000 01:01:01 (2000 is a leap year)

// Builds a registry row. A zone gets RTOType 32 and a zone number parsed from its object-number
// text. Any other kind gets a TCO id made from the serial and tco, and RTOType 1. The default zone
// of -1 is the parent value that zones carry.
RTO32 Entry(int32_t id, uint16_t serial, uint8_t kind, const char* number, uint16_t tco, const char* name,
            int32_t zone = -1) {
  RTO32 e;
  e.ID = id;
  e.ParentHWID = serial;
  e.HWObjectType = kind;
  if (kind == kHwZone) {
    e.SetZoneNumber(static_cast<uint32_t>(static_cast<long>(Ron(number))));
    e.RTOType = 32;
  } else {
    e.SetTcoId(serial, tco);
    e.RTOType = 1;
  }
  e.ParentZoneID = zone;
  e.SetName(name);
  return e;
}

class ControllerTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QByteArray rom;
    // Fixture ROM texts: line n reads "n<TAB>Rn", so text n is "R" followed by n. Expected strings
    // such as "R87" below therefore name the index of the text used.
    for (unsigned n = 0; n < kRomTextCount; ++n) rom += QByteArray::number(n) + "\tR" + QByteArray::number(n) + "\n";
    ASSERT_EQ(LoadRomTextsFromData(rom, "fixture"), static_cast<int>(kRomTextCount));
  }
  void SetUp() override {
    RtoRegistry& reg = Registry();
    reg.Clear();
    reg.AddRto(Entry(10, kOther, kHwZone, "1", 0, "Чужая зона"));  // first in order: never named for kSerial
    reg.AddRto(Entry(1, kSerial, kHwZone, "1", 0, "Офис 1"));
    reg.AddRto(Entry(2, kSerial, kHwDetector, nullptr, 1, "1.1 Вход", 1));
    reg.AddRto(Entry(3, kSerial, kHwDetector, nullptr, 2, "1.2 Окно", 77));  // its zone entry is missing
    bcp = MakeBcp(kSerial);
  }
  void TearDown() override { Registry().Clear(); }

  // A protocol record stamped kMarch1st2000, with the four object bytes copied as they are. Event
  // 257 matches the default of Head.
  static ProtocolRecord Record(uint8_t kind, const uint8_t (&object)[4], uint16_t event = 257) {
    ProtocolRecord r;
    r.Time = kMarch1st2000;
    r.ObjectType = kind;
    std::memcpy(r.ObjectID.Raw, object, 4);
    r.Event = event;
    return r;
  }
  // The expected start of every protocol line: date, time, two blanks, the event text and two
  // blanks. Each case below adds only the tail.
  static QString Head(uint16_t event = 257) {
    QString text;
    GetEventString(event, true, false, text);
    return "01.03.2000 01:01:01  " + text + "  ";
  }

  std::unique_ptr<CBcp> bcp;
};

TEST_F(ControllerTexts, ObjectNumberText) {
  RObjectNumber n;
  // The 32-bit value and Digit hold the same four bytes in little-endian order, so 0x02AA3B12 is
  // stored as 12 3B AA 02.
  EXPECT_EQ(static_cast<uint32_t>(n.StringToRON("12.3*")), 0x02AA3B12u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(n.Digit), 4), QByteArray("\x12\x3B\xAA\x02", 4));
  char text[13];
  EXPECT_STREQ(n.RONToString(text), "12.3*");
  // An empty text and a null text both give 0x00AAAAAA, which converts back to an empty string.
  EXPECT_EQ(static_cast<uint32_t>(n.StringToRON("")), 0x00AAAAAAu);
  EXPECT_EQ(static_cast<uint32_t>(n.StringToRON(nullptr)), 0x00AAAAAAu);
  EXPECT_STREQ(n.RONToString(text), "");
  n.StringToRON("1.2.3.4.5.6.7");  // six digits at most
  EXPECT_STREQ(n.RONToString(text), "1.2.3.4.5.6.");
  // With a size given, RONToString cuts its output to fit: four bytes hold three characters and
  // the terminator.
  char small[4];
  EXPECT_STREQ(n.RONToString(small, sizeof small), "1.2");
}

TEST_F(ControllerTexts, WordsOfTheController) {
  // Slot 2 is word id 130, because user words start at id 128 (SetWord subtracts 128).
  std::strcpy(bcp->WordsForTests()[2].Rec, "Третье слово");
  QString word = "untouched";
  // Id 50 gives a built-in word and returns 0. Id 100 returns 1 and leaves the previous text
  // untouched.
  EXPECT_EQ(bcp->get_WordByID(50, word), 0);
  EXPECT_EQ(word, "Офис");
  EXPECT_EQ(bcp->get_WordByID(100, word), 1);
  EXPECT_EQ(word, "Офис");
  EXPECT_EQ(bcp->get_WordByID(130, word), 0);
  EXPECT_EQ(word, "Третье слово");
  char cut[8];
  EXPECT_EQ(bcp->get_WordByID(130, cut, sizeof cut), 0);
  // Each Cyrillic letter takes two bytes in UTF-8. Three letters plus the terminator fill 7 of the
  // 8 bytes, and the fourth letter would not fit whole, so it is left out.
  EXPECT_STREQ(cut, "Тре");  // cut between characters
  QString param;
  CBcp::GetProtocolParamsString(ProtocolParams{31, 1}, param);
  EXPECT_EQ(param, "Ethernet");
}

TEST_F(ControllerTexts, ProtocolLines) {
  const uint8_t zone1[4] = {0x1A, 0xAA, 0xAA, 0x00};
  const uint8_t tco1[4] = {0x34, 0x12, 1, 0}, tco2[4] = {0x34, 0x12, 2, 0}, tco9[4] = {0x34, 0x12, 9, 0};
  const uint8_t hw[4] = {1, 0x34, 0x12, 0}, user[4] = {7, 0, 0, 0}, message[4] = {0x85, 1, 2, 0}, none[4] = {};
  // Expected tails by object kind: zone 1; detector 1 with its zone; detector 2, whose zone row is
  // missing, so no zone text; the unknown detector 9; the controller itself; a user; and kinds 5
  // and 99 with no object. R-numbers are indexes of the fixture's ROM texts.
  const struct {
    uint8_t kind;
    const uint8_t* object;
    QString tail;
  } cases[] = {
      {1, zone1, "Офис 1  "},
      {2, tco1, "Зона :Офис 1  1.1 Вход  "},
      {2, tco2, "  1.2 Окно  "},
      {2, tco9, "   Неизвестый объект.   "},
      {3, hw, "БЦП N4660  "},
      {4, user, "R87 N7"},
      {5, none, "R312"},
      {16, message, "R638 N5: Имя ????  Имя ????"},
      {99, none, "R52"},
  };
  // Each object is first copied into a local four-byte array, so the reference cast below refers
  // to a real array.
  for (const auto& c : cases) {
    uint8_t object[4];
    std::memcpy(object, c.object, 4);
    const ProtocolRecord r = Record(c.kind, reinterpret_cast<const uint8_t(&)[4]>(object));
    EXPECT_EQ(bcp->CreateStringProtocolRecord(&r), Head() + c.tail) << int(c.kind);
  }
}

TEST_F(ControllerTexts, ObjectEvents) {
  const uint8_t zone1[4] = {0x1A, 0xAA, 0xAA, 0x00};
  ProtocolRecord r = Record(1, zone1, 257);
  r.Params = ProtocolParams{10, 12};
  // CreateControllerEvent returns an object that the caller deletes, so it is held in a unique_ptr
  // here.
  std::unique_ptr<ControllerEvent> e(bcp->CreateControllerEvent(&r));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->date, "01.03.2000");
  EXPECT_EQ(e->time, "01:01:01 ");
  EXPECT_EQ(e->rtoId, 1);  // its own controller's zone 1
  EXPECT_EQ(e->rtoName, "Офис 1");
  EXPECT_EQ(e->parameter, "Operator12");
  const uint16_t eventId = BcpCodeMaps::CompileToRtoEvent(257);
  EXPECT_EQ(e->eventId, eventId);
  const RTOEventDataStruct* desc = BcpCodeMaps::GetRtoEventDescription(eventId);
  const char* eventName = desc->FriendlyName;  // a packed member: copied
  EXPECT_STREQ(e->eventName, eventName);
  EXPECT_EQ(e->eventType, desc->Type);

  // The same zone record read through controller 99 resolves to id 10, that controller's own zone
  // 1, because the lookup goes by the serial of the controller that creates the event.
  std::unique_ptr<CBcp> other = MakeBcp(kOther);
  e.reset(other->CreateControllerEvent(&r));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rtoId, 10);

  const uint8_t tco1[4] = {0x34, 0x12, 1, 0}, tco9[4] = {0x34, 0x12, 9, 0}, hw[4] = {1, 0x34, 0x12, 0};
  r = Record(2, tco1);
  r.Params = ProtocolParams{31, 0};
  e.reset(bcp->CreateControllerEvent(&r));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rtoId, 2);
  EXPECT_EQ(e->parameter, "COM");
  e.reset(other->CreateControllerEvent(&r));  // another controller's detector 1 is not ours
  EXPECT_FALSE(e);
  r = Record(2, tco9);
  // An unknown detector (9) gives no event, and so does this kind 3 record with event 8459.
  EXPECT_EQ(bcp->CreateControllerEvent(&r), nullptr);
  r = Record(3, hw, 8459);
  EXPECT_EQ(bcp->CreateControllerEvent(&r), nullptr);
}

}  // namespace
