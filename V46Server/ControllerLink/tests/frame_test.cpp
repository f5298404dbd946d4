// Frame building, outgoing stuffing and reply assembly.
#include <gtest/gtest.h>

#include "packedvalue.h"

#include <vector>

#include "cbcp.h"
#include "crc.h"
#include "linkpeer.h"
#include "tarskframe.h"

namespace {
using linktest::Bytes;
using linktest::ReplyFrame;
using linktest::StuffReply;

// Builds one outgoing frame into a PACKET buffer and returns only the len bytes written. The
// stuffed flag is passed as 1 or 0.
Bytes BuildRequest(uint16_t serial, const Bytes& data, bool stuffed) {
  PACKET out;
  int len = 0;
  CBcp::CreatePacketForSendToTarsk(serial, data.data(), static_cast<int>(data.size()), out, &len, stuffed ? 1 : 0);
  return Bytes(out, out + len);
}

struct Assembled {
  int rc;
  Bytes frame;
};

// The scan state starts fresh on each call (index 0, no 0xB9 or 0xB6 seen yet), so every call
// reads the input from its first byte. Only len bytes of the assembled frame are kept.
Assembled Assemble(const Bytes& in, uint16_t serial, bool destuff) {
  PACKET packet;
  int ndx = 0, b9 = -1, b6 = -1, len = 0;
  const int rc = CBcp::V46PacketAssemble(in.data(), static_cast<int>(in.size()), serial, &ndx, &b9, &b6, packet, &len, destuff ? 1 : 0);
  return {rc, Bytes(packet, packet + len)};
}

// The frame is start B9 46, hardware type 01, serial 34 12 and data length 7. The data is state
// word 08 00 00 00, echo 0x81 and return code 00 00, followed by CRC EC BA.
const Bytes kStateWordReply = {0xB9, 0x46, 0x01, 0x34, 0x12, 0x07, 0x08, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0xEC, 0xBA};
}  // namespace

TEST(Crc, KnownValues) {
  EXPECT_EQ(calc_crc_ccitt("123456789", 9), 0x2189);
  // Empty input gives 0, so the CRC register starts at zero.
  EXPECT_EQ(calc_crc_ccitt("", 0), 0);
}

TEST(Frame, ErrorNumbers) {
  // The result is 0x80040300 plus the code: 109 = 0x6D gives 0x8004036D.
  EXPECT_EQ(CreateTarskError(109), static_cast<int>(0x8004036D));
  EXPECT_EQ(CreateTarskError(104), static_cast<int>(0x80040368));
  EXPECT_EQ(CreateTarskError(110), static_cast<int>(0x8004036E));
  EXPECT_EQ(CreateTarskError(111), static_cast<int>(0x8004036F));
}

TEST(Frame, HeaderAccessors) {
  // A frame to the controller starts B6 49, one from it B9 46. Then follow type 01, the serial low
  // byte first, and the data length.
  const PacketHeader toCtl(3, 0x1234, true), fromCtl(3, 0x1234, false);
  const uint8_t* a = reinterpret_cast<const uint8_t*>(&toCtl);
  EXPECT_EQ(Bytes(a, a + 6), (Bytes{0xB6, 0x49, 0x01, 0x34, 0x12, 0x03}));
  EXPECT_EQ(V(fromCtl.m_StartSeq.First), 0xB9);
  EXPECT_EQ(V(fromCtl.m_StartSeq.Second), 0x46);
  int dataLen = 0;
  EXPECT_EQ(V(GetDataLenFromPacket(kStateWordReply.data())), 7);
  // 15 = 6 header bytes + 7 data bytes + 2 CRC bytes, and the data starts at offset 6.
  EXPECT_EQ(V(GetPacketLen(kStateWordReply.data())), 15);
  EXPECT_EQ(V(GetDataFromPacket(kStateWordReply.data(), &dataLen)), V(kStateWordReply.data() + 6));
  EXPECT_EQ(dataLen, 7);
}

// Stuffing changes the frame only when a 0xB6 follows the start. Serial 0x00B6 puts 0xB6 in the
// header, and a 0x00 is inserted after it.
TEST(Frame, RequestExamples) {
  struct Case {
    uint16_t serial;
    Bytes data;
    bool stuffed;
    Bytes wire;
  } cases[] = {
      {0x1234, {0x81}, false, {0xB6, 0x49, 0x01, 0x34, 0x12, 0x01, 0x81, 0x16, 0xA6}},
      {0x1234, {0x81}, true, {0xB6, 0x49, 0x01, 0x34, 0x12, 0x01, 0x81, 0x16, 0xA6}},
      {0x00B6, {0x80}, false, {0xB6, 0x49, 0x01, 0xB6, 0x00, 0x01, 0x80, 0xAA, 0x93}},
      {0x00B6, {0x80}, true, {0xB6, 0x49, 0x01, 0xB6, 0x00, 0x00, 0x01, 0x80, 0xAA, 0x93}},
  };
  for (const Case& c : cases) EXPECT_EQ(V(BuildRequest(c.serial, c.data, c.stuffed)), V(c.wire)) << c.serial << " " << c.stuffed;
}

TEST(Frame, StuffingSkipsTheLastByteOnly) {
  // Find requests whose CRC has 0xB6 as its last and as its first byte, nothing else 0xB6.
  bool lastSeen = false, firstSeen = false;
  // Tries serials until both CRC placements are found. Byte 7 is the CRC's first byte, byte 8 the
  // frame's last.
  for (uint32_t serial = 0; serial < 0x10000 && !(lastSeen && firstSeen); ++serial) {
    const Bytes plain = BuildRequest(static_cast<uint16_t>(serial), {0x81}, false);
    // The count runs from after the start pair to before the CRC, skipping serials with any other
    // 0xB6 in the frame.
    if (std::count(plain.begin() + 2, plain.end() - 2, 0xB6) != 0) continue;
    const Bytes wire = BuildRequest(static_cast<uint16_t>(serial), {0x81}, true);
    if (plain[8] == 0xB6 && plain[7] != 0xB6 && !lastSeen) {
      lastSeen = true;
      EXPECT_EQ(wire, plain);
    } else if (plain[7] == 0xB6 && plain[8] != 0xB6 && !firstSeen) {
      firstSeen = true;
      Bytes expected = plain;
      expected.insert(expected.begin() + 8, 0x00);
      EXPECT_EQ(wire, expected);
    }
  }
  EXPECT_TRUE(lastSeen && firstSeen);
}

// wrongType sets the hardware type byte to 2. With olderPart in front, the older B9 46 01 is taken
// as the frame start, so the following bytes are read as its serial and the address check fails.
// Bytes after a complete frame are left unread.
TEST(Frame, AssemblyTable) {
  const Bytes stuffedSerial = ReplyFrame(0x12B9, {0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00});
  Bytes badCrc = kStateWordReply;
  badCrc.back() ^= 0xFF;
  Bytes noisy = {0x00, 0x46, 0xB9, 0x12, 0x55};  // a lone 0x46 and a 0xB9 not followed by 0x46
  noisy.insert(noisy.end(), kStateWordReply.begin(), kStateWordReply.end());
  Bytes olderPart = {0xB9, 0x46, 0x01};  // a partial older frame is taken as the frame start
  const Bytes dataWithB900 = ReplyFrame(0x1234, {0xB9, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00});
  Bytes wrongType = kStateWordReply;
  wrongType[2] = 0x02;

  struct Case {
    const char* name;
    Bytes in;
    uint16_t serial;
    bool destuff;
    int rc;
    Bytes frame;  // compared when rc == 0
  } cases[] = {
      {"example", kStateWordReply, 0x1234, false, 0, kStateWordReply},
      {"example destuffed", kStateWordReply, 0x1234, true, 0, kStateWordReply},
      {"other serial", kStateWordReply, 0x1235, false, TARSK_ERR_ADDRESS, {}},
      {"other serial high byte", kStateWordReply, 0x1334, false, TARSK_ERR_ADDRESS, {}},
      {"hardware type not 1", wrongType, 0x1234, false, TARSK_ERR_ADDRESS, {}},
      {"crc mismatch", badCrc, 0x1234, false, TARSK_ERR_CRC, {}},
      {"noise before", noisy, 0x1234, false, 0, kStateWordReply},
      {"one byte short", Bytes(kStateWordReply.begin(), kStateWordReply.end() - 1), 0x1234, false, TARSK_ERR_INCOMPLETE, {}},
      {"header only", Bytes(kStateWordReply.begin(), kStateWordReply.begin() + 6), 0x1234, true, TARSK_ERR_INCOMPLETE, {}},
      {"empty", {}, 0x1234, true, TARSK_ERR_INCOMPLETE, {}},
      {"only noise", {0x01, 0x46, 0x46, 0xB6, 0x49}, 0x1234, true, TARSK_ERR_INCOMPLETE, {}},
      {"stuffed serial destuffed", StuffReply(stuffedSerial), 0x12B9, true, 0, stuffedSerial},
      {"B9 00 kept without destuffing", dataWithB900, 0x1234, false, 0, dataWithB900},
      {"partial older frame first", [&] { Bytes b = olderPart; b.insert(b.end(), kStateWordReply.begin(), kStateWordReply.end()); return b; }(),
       0x1234, false, TARSK_ERR_ADDRESS, {}},
      {"bytes after the frame ignored", [&] { Bytes b = kStateWordReply; b.insert(b.end(), {0xB9, 0x46, 0x02}); return b; }(), 0x1234,
       false, 0, kStateWordReply},
  };
  // The frame is compared only when assembly succeeds.
  for (const Case& c : cases) {
    const Assembled a = Assemble(c.in, c.serial, c.destuff);
    EXPECT_EQ(V(a.rc), V(c.rc)) << c.name;
    if (c.rc == 0) {
      EXPECT_EQ(V(a.frame), V(c.frame)) << c.name;
    }
  }
}

TEST(Frame, DestuffingB900) {
  // The controller's 0xB9 0x00 inside a frame is one 0xB9 when de-stuffing.
  const Bytes plain = ReplyFrame(0x1234, {0x10, 0xB9, 0x20, 0xB6, 0x30, 0x81, 0x00});
  // Without de-stuffing, the two inserted bytes stay in the frame and assembly fails.
  const Bytes wire = StuffReply(plain);
  ASSERT_EQ(V(wire.size()), V(plain.size() + 2));
  EXPECT_EQ(V(Assemble(wire, 0x1234, true).frame), plain);
  EXPECT_NE(V(Assemble(wire, 0x1234, false).rc), 0);
}

TEST(Frame, ReplySplitAcrossReads) {
  // As the serial link does: assemble everything received so far after every read.
  const Bytes wire = StuffReply(ReplyFrame(0x12B6, {0x08, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00}));
  // Every cut-short prefix reports only TARSK_ERR_INCOMPLETE, never a CRC or address error, so a
  // reader can keep appending bytes and retry.
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    EXPECT_EQ(V(Assemble(Bytes(wire.begin(), wire.begin() + cut), 0x12B6, true).rc), TARSK_ERR_INCOMPLETE) << cut;
  }
  EXPECT_EQ(V(Assemble(wire, 0x12B6, true).rc), 0);
}

// 255 data bytes make a 263-byte frame (6 header + 255 + 2 CRC), and the whole frame must come
// back through the PACKET buffer.
TEST(Frame, LongestFrameStaysInThePacket) {
  Bytes data(255, 0x5A);
  const Bytes frame = ReplyFrame(0x1234, data);
  Bytes in(520, 0xB9);  // a buffer full of start bytes before it
  in.insert(in.end(), frame.begin(), frame.end());
  in.insert(in.begin(), frame.begin(), frame.end());
  const Assembled a = Assemble(in, 0x1234, false);
  EXPECT_EQ(V(a.rc), 0);
  EXPECT_EQ(V(a.frame.size()), 263u);
}

// The echo byte sits at offset 10 (6 header bytes plus the 4-byte state word). A length of 8 does
// not reach it, so no mismatch is reported.
TEST(Frame, ReplyToOtherCommand) {
  EXPECT_FALSE(V(IsReplyToOtherCommand(kStateWordReply.data(), 15, 0x81)));
  EXPECT_TRUE(V(IsReplyToOtherCommand(kStateWordReply.data(), 15, 0x80)));
  EXPECT_FALSE(V(IsReplyToOtherCommand(kStateWordReply.data(), 8, 0x80)));  // too short to say
}
