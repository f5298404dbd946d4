// The simulator's frame code against the byte examples of the protocol, and its
// replies against the computer's way of assembling them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controller.h"
#include "frame.h"
#include "records.h"
#include "reply_shaper.h"
#include "test_client.h"

namespace ctlsim {
namespace {

using test::AssembleReply;
using test::StuffRequest;

// "123456789" is the usual CRC check input, and the second expectation requires an empty range,
// even from a null pointer, to give 0.
TEST(Crc, KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0x2189);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
}

// The expected bytes show the request layout: start bytes B6 49, then 01, the serial low byte
// first, a data length byte, the data, and the CRC low byte first. The second request is for
// serial 0x00B6, so its address holds a start byte, unstuffed here.
TEST(Frame, RequestAndReplyExamples) {
  EXPECT_EQ(EncodeFrame(kRequestStart0, kRequestStart1, 0x1234, {0x81}),
            (Bytes{0xB6, 0x49, 0x01, 0x34, 0x12, 0x01, 0x81, 0x16, 0xA6}));
  EXPECT_EQ(EncodeFrame(kRequestStart0, kRequestStart1, 0x00B6, {0x80}),
            (Bytes{0xB6, 0x49, 0x01, 0xB6, 0x00, 0x01, 0x80, 0xAA, 0x93}));
  // A reply starts with B9 46 instead. Its length byte 0x07 gives 7 + 8 = 15 bytes in all, which
  // is where AssembleReply stops and checks the CRC.
  const Bytes reply{0xB9, 0x46, 0x01, 0x34, 0x12, 0x07, 0x08, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0xEC, 0xBA};
  EXPECT_EQ(EncodeReply(0x1234, {0x08, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00}), reply);
  Bytes frame;
  // destuff false is the network case, and used may be null.
  EXPECT_EQ(AssembleReply(reply.data(), reply.size(), 0x1234, false, &frame, nullptr), 0);
  EXPECT_EQ(frame, reply);
  // Checked against serial 0x1235, the same bytes fail at the fourth byte (0x34 against 0x35),
  // before any CRC is looked at.
  EXPECT_EQ(AssembleReply(reply.data(), reply.size(), 0x1235, false, &frame, nullptr), test::kAddressMismatch);
}

// Requests as they reach the simulator; the expected frame is the unstuffed request.
struct DecodeCase {
  const char* name;
  Bytes wire;
  // Whether DecodeRequest has to remove stuffing, as it does on a serial line.
  bool stuffed;
  DecodedRequest::Status status;
  // Bytes the decoder reports as used, which the caller drops from its input.
  size_t consumed;
};

// The state word request for serial 0x1234 from the examples above.
const Bytes kStateWordReq{0xB6, 0x49, 0x01, 0x34, 0x12, 0x01, 0x81, 0x16, 0xA6};
// The version request for serial 0x00B6, whose address low byte equals the first start byte.
const Bytes kVersionToB6{0xB6, 0x49, 0x01, 0xB6, 0x00, 0x01, 0x80, 0xAA, 0x93};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Cut(Bytes a, size_t drop) {
  a.resize(a.size() - drop);
  return a;
}
// Flipping every bit of the last CRC byte makes sure the CRC can no longer match.
Bytes WrongCrc(Bytes a) {
  a.back() ^= 0xFF;
  return a;
}

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, Case) {
  const DecodeCase& c = GetParam();
  // Only the two wire forms of kVersionToB6 are addressed to 0x00B6. Every other case decodes for
  // 0x1234, so OtherController (0x1235) has to come back kBadAddress.
  const uint16_t serial = c.wire == StuffRequest(kVersionToB6) || c.wire == kVersionToB6 ? 0x00B6 : 0x1234;
  const DecodedRequest r = DecodeRequest(c.wire.data(), c.wire.size(), serial, c.stuffed);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.consumed, c.consumed);
  if (c.status == DecodedRequest::kFrame) {
    // A decoded frame is the unstuffed request, whether the wire form was stuffed or not.
    EXPECT_EQ(r.frame, serial == 0x00B6 ? kVersionToB6 : kStateWordReq);
  }
}

// The table fixes the consumption rules. Noise before a frame is consumed with it (4 + 9 = 13).
// Pure noise is dropped whole, except a trailing 0xB6 that may begin a frame. An incomplete frame
// keeps all its bytes. A bad CRC drops only the two start bytes, so the search resumes inside. A
// frame for another controller is skipped whole.
INSTANTIATE_TEST_SUITE_P(
    Requests, DecodeTable,
    ::testing::Values(
        DecodeCase{"Plain", kStateWordReq, false, DecodedRequest::kFrame, 9},
        DecodeCase{"StuffedSerialNumber", Bytes{0xB6, 0x49, 0x01, 0xB6, 0x00, 0x00, 0x01, 0x80, 0xAA, 0x93}, true,
                   DecodedRequest::kFrame, 10},
        DecodeCase{"UnstuffedOnNetwork", kVersionToB6, false, DecodedRequest::kFrame, 9},
        DecodeCase{"NoiseBefore", Cat({0x00, 0x49, 0xB6, 0x13}, kStateWordReq), false, DecodedRequest::kFrame, 13},
        DecodeCase{"OnlyNoise", Bytes{0x00, 0x49, 0x13}, false, DecodedRequest::kNeedMore, 3},
        DecodeCase{"NoiseEndingInStartByte", Bytes{0x00, 0xB6}, false, DecodedRequest::kNeedMore, 1},
        DecodeCase{"Incomplete", Cut(kStateWordReq, 1), false, DecodedRequest::kNeedMore, 0},
        DecodeCase{"WrongCrc", WrongCrc(kStateWordReq), false, DecodedRequest::kBadCrc, 2},
        DecodeCase{"OtherController", EncodeFrame(0xB6, 0x49, 0x1235, {0x81}), false, DecodedRequest::kBadAddress, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// Every proper prefix of the stuffed request has to wait for more and consume nothing, including a
// cut between B6 and its stuffing 00. That way a reader can append the next read and decode again.
TEST(Frame, RequestSplitAcrossReads) {
  Bytes wire = StuffRequest(kVersionToB6);
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    const DecodedRequest first = DecodeRequest(wire.data(), cut, 0x00B6, true);
    EXPECT_EQ(first.status, DecodedRequest::kNeedMore) << cut;
    EXPECT_EQ(first.consumed, 0u) << cut;
  }
  EXPECT_EQ(DecodeRequest(wire.data(), wire.size(), 0x00B6, true).status, DecodedRequest::kFrame);
}

// A request whose last CRC byte is 0xB6 carries no stuffing byte after it, one whose
// first CRC byte is 0xB6 does; both decode.
TEST(Frame, StuffedCrcBytes) {
  int lastSeen = 0, firstSeen = 0;
  // The data have the layout of ReqOneState for bcp 0x1234 with tco v. Varying v changes the CRC
  // until three frames with 0xB6 in each CRC position have turned up, or all 65536 values have
  // been tried.
  for (unsigned v = 0; v < 0x10000 && (lastSeen < 3 || firstSeen < 3); ++v) {
    const Bytes f = EncodeFrame(kRequestStart0, kRequestStart1, 0x1234, {0x85, 0x02, 0x03, 0x34, 0x12,
                                                                        static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    const bool last = f.back() == 0xB6, first = f[f.size() - 2] == 0xB6;
    if (!last && !first) continue;
    const Bytes wire = StuffRequest(f);
    // The last byte is never followed by stuffing, so the wire ends with the frame's own last
    // byte.
    EXPECT_EQ(wire.back(), f.back());
    const DecodedRequest r = DecodeRequest(wire.data(), wire.size(), 0x1234, true);
    ASSERT_EQ(r.status, DecodedRequest::kFrame);
    EXPECT_EQ(r.frame, f);
    EXPECT_EQ(r.consumed, wire.size());
    lastSeen += last;
    firstSeen += first;
  }
  EXPECT_GE(lastSeen, 3);
  EXPECT_GE(firstSeen, 3);
}

// Serial replies holding 0xB6 and 0xB9 anywhere (address, data, CRC) assemble back to
// the unstuffed frame on the computer's side.
TEST(Frame, StuffedRepliesAssemble) {
  // These serials put 0xB6 or 0xB9 into either address byte. Data bytes 7 and 8 take v and v >> 1,
  // so the CRC changes over 512 rounds per serial, while the data always end B9 B6.
  const uint16_t serials[] = {0x1234, 0x00B6, 0xB900, 0xB9B6, 0xB6B9};
  for (uint16_t serial : serials)
    for (unsigned v = 0; v < 512; ++v) {
      const Bytes data{0x08, 0, 0, 0, 0x80, 0, 0, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 1), 0xB9, 0xB6};
      const Bytes f = EncodeReply(serial, data);
      const Bytes wire = StuffReply(f);
      Bytes got;
      // true makes AssembleReply skip the byte after each 0xB6 or 0xB9, which undoes StuffReply.
      ASSERT_EQ(AssembleReply(wire.data(), wire.size(), serial, true, &got, nullptr), 0) << serial << " " << v;
      ASSERT_EQ(got, f);
    }
}

TEST(Frame, StuffingLeavesStartAndLastByte) {
  const Bytes f{0xB9, 0x46, 0x01, 0xB9, 0x12, 0x01, 0xB6, 0x00, 0xB6};
  // A 0x00 follows the address byte B9 and the data byte B6. No stuffing follows the start byte B9
  // at index 0 or the final B6.
  EXPECT_EQ(StuffReply(f), (Bytes{0xB9, 0x46, 0x01, 0xB9, 0x00, 0x12, 0x01, 0xB6, 0x00, 0x00, 0xB6}));
}

TEST(Records, ObjectNumbers) {
  const struct {
    const char* text;
    uint8_t bytes[4];
  } cases[] = {{"1.23", {0x12, 0x3A, 0xAA, 0x01}}, {"12.3*", {0x12, 0x3B, 0xAA, 0x02}}, {"", {0xAA, 0xAA, 0xAA, 0x00}},
               {"123456", {0x12, 0x34, 0x56, 0x00}}};
  // Each text has to parse into the four bytes shown, compared against the start of ObjectNumber,
  // and print back as the same text.
  for (const auto& c : cases) {
    ObjectNumber n;
    ASSERT_TRUE(ParseObjectNumber(c.text, &n)) << c.text;
    EXPECT_EQ(0, std::memcmp(&n, c.bytes, 4)) << c.text;
    EXPECT_EQ(ObjectNumberText(n), c.text);
  }
  ObjectNumber n;
  // Refused: seven digits, a leading letter, a leading point, two points in a row.
  for (const char* bad : {"1234567", "a1", ".1", "1..2"}) EXPECT_FALSE(ParseObjectNumber(bad, &n)) << bad;
}

TEST(Records, PackedTimes) {
  // The expected values count seconds from 2000-01-01 00:00:00 with 2000 as a leap year. 1 March
  // 2000 is 31 + 29 = 60 days, and 60 × 86400 = 5184000. The last second of 2000 is one below 366
  // × 86400 = 31622400.
  EXPECT_EQ(PackTime(2000, 1, 1, 0, 0, 0), 0u);
  EXPECT_EQ(PackTime(2000, 3, 1, 0, 0, 0), 5184000u);
  EXPECT_EQ(PackTime(2001, 1, 1, 0, 0, 0), 31622400u);
  EXPECT_EQ(PackTime(2004, 3, 1, 0, 0, 0), 131414400u);
  EXPECT_EQ(PackTime(2000, 12, 31, 23, 59, 59), 31622399u);
  EXPECT_EQ(PackTime(2026, 12, 15, 9, 0, 0), 850640400u);
}

// The action request of the protocol's example is read field by field as sent.
TEST(Records, ActionRequestLayout) {
  // The action needs a detector with the target id and a right for user 5 to succeed with return
  // code 0.
  ControllerModel m;
  m.serial = 0x1234;
  Detector d;
  d.rec.id = {0x1234, 7};
  m.detectors.push_back(d);
  m.userRights[5] = true;
  Controller c(m);
  // The data equal ReqTcoAction(0x0101, 0x0B, 5, 7): command, action, parameter type, user, serial
  // and object number, each 16-bit field low byte first.
  const Bytes rep = c.Handle({0x8E, 0x01, 0x01, 0x0B, 0x05, 0x00, 0x34, 0x12, 0x07, 0x00});
  // Seven bytes of reply data: the command echo sits at byte 4 and the 16-bit return code at bytes
  // 5 and 6.
  ASSERT_EQ(rep.size(), 7u);
  EXPECT_EQ(rep[4], 0x8E);
  EXPECT_EQ(c.LastAction().action, 0x0101);
  EXPECT_EQ(c.LastAction().params.type, 0x0B);
  const uint16_t user = c.LastAction().params.data;
  EXPECT_EQ(user, 5);
  EXPECT_EQ(c.LastAction().returnCode, 0);
  EXPECT_EQ(0, std::memcmp(c.LastAction().target, "\x34\x12\x07\x00", 4));
}

}  // namespace
}  // namespace ctlsim
