// Command records, reply checks and packed records, byte for byte.
#include <gtest/gtest.h>

#include "packedvalue.h"

#include <cstring>
#include <vector>

#include "commands.h"
#include "crc.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Copies an object's bytes as they lie in memory, so packing and byte order are compared directly:
// a 16-bit 0x1234 shows up as 34 12.
template <class T>
Bytes Raw(const T& t) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&t);
  return Bytes(p, p + sizeof(T));
}

// Checks that the byte count equals the record size, then copies the bytes into a record.
template <class T>
T From(const Bytes& b) {
  T t;
  EXPECT_EQ(V(b.size()), sizeof(T));
  std::memcpy(static_cast<void*>(&t), b.data(), sizeof(T));
  return t;
}

// Builds an object number from three digit bytes and a dot-map byte, stored in that order.
RObjectNumber Ron(uint8_t a, uint8_t b, uint8_t c, uint8_t dots) {
  RObjectNumber r;
  r.Digit[0] = a;
  r.Digit[1] = b;
  r.Digit[2] = c;
  r.Dotmap = dots;
  return r;
}

// On the wire this id is 34 12 07 00: two 16-bit fields, each low byte first.
const TCOID kTco{0x1234, 7};
const RObjectNumber kZone = Ron(0x12, 0x3A, 0xAA, 0x01);  // "1.23"
}  // namespace

// Each command record's memory image must equal the bytes sent, with the command code first. Index
// arguments go low byte first: GetZones(0x0102) ends 02 01, and the default index is FF FF.
// SyncroClock(0x01020304) gives 04 03 02 01. In TCOAction the fourth byte is 0x0B for user 5 with
// rights and 0x0A without, while users 0 and 255 give 0x06 either way. The group action's user 300
// is written as 2C 01.
TEST(Commands, RequestBytes) {
  const int16_t indexes[16] = {3, 9, -1};
  struct Case {
    const char* name;
    Bytes got, want;
  } cases[] = {
      {"version", Raw(CMD_GetVersion()), {0x80}},
      {"state word", Raw(CMD_GetStateWord()), {0x81}},
      {"zones", Raw(CMD_GetZones()), {0x84, 0x01, 0x07, 0xFF, 0xFF}},
      {"zones next", Raw(CMD_GetZones(0x0102)), {0x84, 0x01, 0x07, 0x02, 0x01}},
      {"tcos of a zone", Raw(CMD_GetParZoneTCOs(kZone)), {0x84, 0x02, 0x05, 0xFF, 0xFF, 0x12, 0x3A, 0xAA, 0x01, 0x00}},
      {"words", Raw(CMD_GetWords()), {0x84, 0x0E, 0x06, 0xFF}},
      {"one state", Raw(CMD_GetTCOIntegralState(kTco)), {0x85, 0x02, 0x03, 0x34, 0x12, 0x07, 0x00}},
      {"next marked", Raw(CMD_GetMarkedTCOIntegralState(5)), {0x85, 0x02, 0x04, 0x05, 0x00}},
      {"read clock", Raw(CMD_GetClock()), {0x89, 0x01}},
      {"set clock", Raw(CMD_SyncroClock(0x01020304)), {0x89, 0x03, 0x04, 0x03, 0x02, 0x01}},
      {"events", Raw(CMD_GetProtocol(-1)), {0x8D, 0xFF, 0xFF}},
      {"tco action", Raw(CMD_TCOAction(kTco, 0x0101, 5, true)), {0x8E, 0x01, 0x01, 0x0B, 0x05, 0x00, 0x34, 0x12, 0x07, 0x00}},
      {"tco action user 0", Raw(CMD_TCOAction(kTco, 0x0101, 0, true)), {0x8E, 0x01, 0x01, 0x06, 0x00, 0x00, 0x34, 0x12, 0x07, 0x00}},
      {"tco action no rights", Raw(CMD_TCOAction(kTco, 0x0101, 5, false)), {0x8E, 0x01, 0x01, 0x0A, 0x05, 0x00, 0x34, 0x12, 0x07, 0x00}},
      {"tco action user 255", Raw(CMD_TCOAction(kTco, 0x0101, 255, false)), {0x8E, 0x01, 0x01, 0x06, 0xFF, 0x00, 0x34, 0x12, 0x07, 0x00}},
      {"zone action", Raw(CMD_TCOGroupAction(kZone, 0x0202, 300, true)),
       {0x8F, 0x02, 0x02, 0x0B, 0x2C, 0x01, 0x12, 0x3A, 0xAA, 0x01, 0x01, 0x00, 0x00}},
      {"marked list", Raw(CMD_GetMarkedTCOIntegralStateList(indexes)),
       [] {
         // Five leading bytes (85 02 08 and count 2 as 02 00) plus sixteen 16-bit slots make 37.
         // Only 3 and 9 precede the -1, and the fourteen empty slots are -1, i.e. FF FF.
         Bytes b = {0x85, 0x02, 0x08, 0x02, 0x00, 0x03, 0x00, 0x09, 0x00};
         b.resize(37, 0xFF);
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(V(c.got), V(c.want)) << c.name;
}

// Counting stops at the first -1. Slots from there on are written as -1 even though the input
// holds 4 to 16 after it. With no -1 in the array all 16 are counted.
TEST(Commands, MarkedStateListCountsIndexesBeforeFirstEmpty) {
  const int16_t two[16] = {3, 9, -1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const CMD_GetMarkedTCOIntegralStateList a(two);
  EXPECT_EQ(V(a.m_Count), 2);
  EXPECT_EQ(V(a.m_Array[0]), 3);
  EXPECT_EQ(V(a.m_Array[1]), 9);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(V(a.m_Array[i]), -1) << i;

  int16_t all[16];
  for (int i = 0; i < 16; ++i) all[i] = static_cast<int16_t>(i * 2);
  const CMD_GetMarkedTCOIntegralStateList b(all);
  EXPECT_EQ(V(b.m_Count), 16);
  EXPECT_EQ(V(b.m_Array[15]), 30);
}

// Twenty ids are cut to the first sixteen, so the last slot holds id 15. A null array gives a
// count of 0 whatever count is passed.
TEST(Commands, StateCodeListTakesAtMostSixteen) {
  std::vector<TCOID> ids;
  for (uint16_t i = 0; i < 20; ++i) ids.push_back({0x1234, i});
  const CMD_GetTCOStateCodeList cmd(ids.data(), 20);
  EXPECT_EQ(V(cmd.m_Count), 16);
  EXPECT_EQ(V(cmd.m_Array[15].ID), 15);
  EXPECT_EQ(V(CMD_GetTCOStateCodeList(ids.data(), 3).m_Count), 3);
  EXPECT_EQ(V(CMD_GetTCOStateCodeList(nullptr, 5).m_Count), 0);
}

TEST(Replies, Checks) {
  // RESP_Base: state word 8, echo, return code 0.
  auto base = [](uint8_t cmd) { return Bytes{0x08, 0x00, 0x00, 0x00, cmd, 0x00, 0x00}; };
  // The reply tail is appended after the seven common bytes: a 4-byte state word, the echoed
  // command and a 2-byte return code.
  auto with = [&](uint8_t cmd, const Bytes& tail) {
    Bytes b = base(cmd);
    b.reserve(b.size() + tail.size());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const Bytes version = with(0x80, {1, 2, 3, 4});
  const Bytes versionWrong = with(0x81, {1, 2, 3, 4});
  const Bytes state = with(0x85, {0x02, 0x03, 0x34, 0x12, 0x07, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00});
  const Bytes stateOtherTco = with(0x85, {0x02, 0x03, 0x34, 0x12, 0x08, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00});
  const Bytes stateOtherSub = with(0x85, {0x02, 0x04, 0x34, 0x12, 0x07, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00});
  const Bytes stateOtherKind = with(0x85, {0x01, 0x03, 0x34, 0x12, 0x07, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00});
  const Bytes stateOtherCmd = with(0x84, {0x02, 0x03, 0x34, 0x12, 0x07, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00});
  // Builds a batch reply padded with zeros to 203 bytes. The 16-bit count is written low byte
  // first after the kind 0x02 and the sub-command.
  auto batch = [&](uint8_t sub, int16_t count) {
    Bytes b = with(0x85, {0x02, sub, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
    b.resize(203, 0);
    return b;
  };

  // A wrong echo gives TARSK_ERR_ECHO for most replies, but TARSK_ERR_FIELD for the event, TCO
  // action and zone action replies. The marked-list count is accepted from 0 to 16. The marked
  // list needs sub-command 8 and the code list 7.
  struct Case {
    const char* name;
    int got, want;
  } cases[] = {
      {"version", From<RESP_GetVersion>(version).Check(), 0},
      {"version echoing 0x81", From<RESP_GetVersion>(versionWrong).Check(), TARSK_ERR_ECHO},
      {"state", From<RESP_GetTCOIntegralState>(state).Check(kTco), 0},
      {"state of another tco", From<RESP_GetTCOIntegralState>(stateOtherTco).Check(kTco), TARSK_ERR_FIELD},
      {"state other sub-command", From<RESP_GetTCOIntegralState>(stateOtherSub).Check(kTco), TARSK_ERR_FIELD},
      {"state other kind", From<RESP_GetTCOIntegralState>(stateOtherKind).Check(kTco), TARSK_ERR_FIELD},
      {"state other command", From<RESP_GetTCOIntegralState>(stateOtherCmd).Check(kTco), TARSK_ERR_ECHO},
      {"next marked", From<RESP_GetMarkedTCOIntegralState>(with(0x85, {2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0})).Check(), 0},
      {"marked list 16", From<RESP_GetMarkedTCOIntegralStateList>(batch(8, 16)).Check(), 0},
      {"marked list 0", From<RESP_GetMarkedTCOIntegralStateList>(batch(8, 0)).Check(), 0},
      {"marked list 17", From<RESP_GetMarkedTCOIntegralStateList>(batch(8, 17)).Check(), TARSK_ERR_FIELD},
      {"marked list -1", From<RESP_GetMarkedTCOIntegralStateList>(batch(8, -1)).Check(), TARSK_ERR_FIELD},
      {"marked list sub 7", From<RESP_GetMarkedTCOIntegralStateList>(batch(7, 1)).Check(), TARSK_ERR_FIELD},
      {"code list", From<RESP_GetTCOStateCodeList>(batch(7, 3)).Check(), 0},
      {"code list sub 8", From<RESP_GetTCOStateCodeList>(batch(8, 3)).Check(), TARSK_ERR_FIELD},
      {"clock", From<RESP_GetClock>(with(0x89, {1, 2, 3, 4})).Check(), 0},
      {"clock wrong", From<RESP_GetClock>(with(0x8D, {1, 2, 3, 4})).Check(), TARSK_ERR_ECHO},
      {"set clock", From<RESP_Clock>(base(0x89)).Check(), 0},
      {"events", From<RESP_GetProtocol>(with(0x8D, {0xFF, 0xFF, 0})).Check(), 0},
      {"events wrong", From<RESP_GetProtocol>(with(0x81, {0xFF, 0xFF, 0})).Check(), TARSK_ERR_FIELD},
      {"tco action", From<RESP_TCOAction>(base(0x8E)).Check(), 0},
      {"tco action wrong", From<RESP_TCOAction>(base(0x8F)).Check(), TARSK_ERR_FIELD},
      {"zone action", From<RESP_TCOGroupAction>(with(0x8F, {2, 0})).Check(), 0},
      {"zone action wrong", From<RESP_TCOGroupAction>(with(0x8E, {2, 0})).Check(), TARSK_ERR_FIELD},
  };
  for (const Case& c : cases) EXPECT_EQ(V(c.got), V(c.want)) << c.name;

  // The state fields follow kind, sub-command and id, read low byte first: 11 00 gives 0x11.
  const RESP_GetTCOIntegralState s = From<RESP_GetTCOIntegralState>(state);
  EXPECT_EQ(V(s.m_StateWord), 8u);
  EXPECT_EQ(V(s.m_State.m_State), 0x11);
  EXPECT_EQ(V(s.m_State.m_AlarmMessageCode), 0x22);
  EXPECT_EQ(V(s.m_State.m_ReadyForRestore), 0x33);
}

// After the 4-byte state word the reply must repeat the request's command 0x84 and, two bytes
// later, its 01 and 07. A mismatch in any of these, the command byte included, gives
// TARSK_ERR_FIELD rather than an echo error.
TEST(Replies, ConfEcho) {
  const CMD_GetZones req;
  struct Case {
    Bytes tail;
    int want;
  } cases[] = {
      {{0x84, 0x00, 0x00, 0x01, 0x07}, 0},
      {{0x85, 0x00, 0x00, 0x01, 0x07}, TARSK_ERR_FIELD},
      {{0x84, 0x00, 0x00, 0x02, 0x07}, TARSK_ERR_FIELD},
      {{0x84, 0x00, 0x00, 0x01, 0x05}, TARSK_ERR_FIELD},
  };
  for (const Case& c : cases) {
    Bytes b = {0, 0, 0, 0};
    b.insert(b.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(V(From<RESP_Conf>(b).Check(req)), V(c.want));
  }
}

// A record pointer is returned only when the received length covers the 6-byte header, the
// announced 11 data bytes and the CRC, and the record fits inside the announced data. A bare
// RESP_Base needs more than 7 received bytes.
TEST(Replies, RecordIsReadOnlyWhenReceivedWhole) {
  // Frame of a version reply: header, 11 data bytes, CRC.
  Bytes f = {0xB9, 0x46, 0x01, 0x34, 0x12, 11, 0, 0, 0, 0, 0x80, 0, 0, 1, 2, 3, 4};
  // The CRC covers header and data and is appended low byte first.
  const uint16_t crc = calc_crc_ccitt(f.data(), static_cast<int>(f.size()));
  f.push_back(static_cast<uint8_t>(crc));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  const int len = static_cast<int>(f.size());
  ASSERT_NE(V(GetReplyRecord<RESP_GetVersion>(f.data(), len)), nullptr);
  EXPECT_EQ(V(GetReplyRecord<RESP_GetVersion>(f.data(), len)->m_CfgMinor), 4);
  EXPECT_EQ(V(GetReplyRecord<RESP_GetVersion>(f.data(), len - 1)), nullptr);  // fewer bytes received than announced
  EXPECT_EQ(V(GetReplyRecord<RESP_GetTCOIntegralState>(f.data(), len)), nullptr);  // record longer than the data
  EXPECT_EQ(V(GetReplyRecord<RESP_GetMarkedTCOIntegralStateList>(f.data(), len)), nullptr);
  EXPECT_NE(V(GetReplyRecord<RESP_Base>(f.data(), len)), nullptr);
  EXPECT_EQ(V(GetReplyRecord<RESP_Base>(f.data(), 7)), nullptr);
}

// The header is 10 bytes: state word, echo 0x8D, return code, index 34 12 and count 20. Each
// record is 16 bytes. The count says 20, but 80 bytes follow the header, so only 5 whole records
// are counted. A length of 9 does not reach past the header and gives 0.
TEST(Replies, EventRecordsCutToTheData) {
  // Count says 20, the data holds 5 records.
  Bytes data = {0x08, 0, 0, 0, 0x8D, 0, 0, 0x34, 0x12, 20};
  for (int r = 0; r < 5; ++r) {
    const Bytes rec = {static_cast<uint8_t>(r), 0, 0, 0, 2, 0x34, 0x12, 7, 0, 0x0C, 0x21, 2, 0, 0, 0xAB, 0xCD};
    data.insert(data.end(), rec.begin(), rec.end());
  }
  const RESP_GetProtocol* p = reinterpret_cast<const RESP_GetProtocol*>(data.data());
  ASSERT_EQ(V(p->RecordCount(static_cast<int>(data.size()))), 5);
  EXPECT_EQ(V(p->RecordCount(9)), 0);
  EXPECT_EQ(V(p->Index), 0x1234);
  // Record 4 decodes as: time 04 00 00 00, object type byte 2, id 34 12 07 00, event 0C 21 =
  // 0x210C, param type 2, and CRC AB CD = 0xCDAB.
  const ProtocolRecord r4 = p->Record(4);
  EXPECT_EQ(V(r4.Time), 4u);
  EXPECT_EQ(V(r4.ObjectType), ROBJTYPE_TCO);
  EXPECT_EQ(V(r4.ObjectID.TCOObject), kTco);
  EXPECT_EQ(V(r4.Event), 0x210C);
  EXPECT_EQ(V(r4.Params.Type), 2);
  EXPECT_EQ(V(r4.CRC), 0xCDAB);
}

// Default construction fixes these bytes. An empty object number is AA AA AA 00. Read as a long,
// kZone's bytes 12 3A AA 01 give 0x01AA3A12. HardwareID::Init writes the type byte, then the
// serial low byte first.
TEST(Records, Defaults) {
  EXPECT_EQ(Raw(ProtocolRecord()), Bytes(16, 0));
  RObjectNumber empty;
  empty.Init();
  EXPECT_EQ(Raw(empty), (Bytes{0xAA, 0xAA, 0xAA, 0x00}));
  EXPECT_EQ(static_cast<long>(kZone), 0x01AA3A12L);
  EXPECT_EQ(Raw(TCOFlagsWord()), Bytes{0x43});
  const RZone zone;
  EXPECT_EQ(Raw(zone), (Bytes{0x13, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0x00, 0x94, 0x6C}));
  HardwareID hid;
  hid.Init(1, 0x1234);
  EXPECT_EQ(Raw(hid), (Bytes{0x01, 0x34, 0x12}));
}

TEST(Records, Crcs) {
  RUserWordStr w{};
  std::memcpy(w.Word, "Zone A", 6);
  EXPECT_EQ(V(w.CalcCRC()), 0x75B3);
  // The record is 38 bytes of 0x11, and its CRC must equal the CRC of just the first 36, which
  // leaves out the trailing CRC field.
  TCO t;
  std::memset(static_cast<void*>(&t), 0x11, sizeof(t));
  const Bytes first36(36, 0x11);
  EXPECT_EQ(V(t.CalcCRC()), V(calc_crc_ccitt(first36.data(), 36)));
  t.CRC = 0;
  EXPECT_EQ(V(t.CalcCRC()), V(calc_crc_ccitt(first36.data(), 36)));  // the CRC field is not covered
}

TEST(Records, TcoLayout) {
  // A 38-byte TCO image is set byte by byte at known offsets and then read back through the
  // record's fields and bit-fields.
  Bytes b(38, 0);
  b[0] = 0x34, b[1] = 0x12, b[2] = 7;                // ID
  b[4] = TCOTYPE_TECHNO;                             // Type
  b[9] = 42;                                         // StringNamePointer
  b[10] = 0x80;                                      // Flags: fTamper
  b[16] = 1, b[17] = 0xB6, b[18] = 0x00;             // HID
  b[20] = 0x35;                                      // Config byte 0: areas 0 and 2, Type 3
  b[23] = 0x5A;                                      // Config byte 3: led states A and 5
  b[27] = 0x01, b[28] = 0x02;                        // Config 7-8: Level[0]
  b[34] = 0x0F;                                      // Config 14: Format
  b[35] = 9;                                         // AutoRestoreTime
  const TCO t = From<TCO>(b);
  EXPECT_EQ(V(t.ID), (TCOID{0x1234, 7}));
  EXPECT_EQ(V(t.StringNamePointer), 42);
  EXPECT_EQ(V(t.Flags.fTamper), 1);
  EXPECT_EQ(V(t.Flags.fExist), 0);
  EXPECT_EQ(V(t.HID.SerialNumber), 0xB6);
  EXPECT_EQ(V(t.Config.Techno.fArea0Alarm), 1);
  EXPECT_EQ(V(t.Config.Techno.fArea2Alarm), 1);
  EXPECT_EQ(V(t.Config.Techno.Type), 3);
  EXPECT_EQ(V(t.Config.Techno.Area0PanelLedState), 0xA);
  EXPECT_EQ(V(t.Config.Techno.Area1PanelLedState), 0x5);
  // Bytes 01 02 read as a 16-bit value give 0x0201.
  EXPECT_EQ(V(t.Config.Techno.Level[0]), 0x0201);
  EXPECT_EQ(V(t.Config.Techno.Format), 0xF);
  EXPECT_EQ(V(t.AutoRestoreTime), 9);
  EXPECT_EQ(V(t.Config.ED.CheckTrain.BCP), 0x0002);  // union view over the same bytes
  EXPECT_EQ(V(t.Config.Array[3]), 0x5A);
}
