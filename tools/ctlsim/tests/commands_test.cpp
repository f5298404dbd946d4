// Every command over UDP, TCP and the pseudo-terminal, with the state it changes.
#include <gtest/gtest.h>

#include <set>

#include "display_charset.h"
#include "requests.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

using Commands = SimOnTransport;

// Computes the CRC-16 over the len bytes starting at off and compares it with the 16-bit value
// stored right after them. For example, a 7-byte zone record at offset 9 has its CRC at offsets 16
// and 17.
bool RecordCrcOk(const Bytes& rep, size_t off, size_t len) {
  return Crc16(rep.data() + off, len) == U16(rep, off + len);
}

// The four bytes from offset 7 to the end of the version reply hold the version numbers. Bits 0x04
// and 0x08 of the state word are the two that later tests check on their own.
TEST_P(Commands, VersionAndStateWord) {
  const Bytes v = Ask(ReqVersion());
  ASSERT_EQ(v.size(), 11u);
  EXPECT_EQ(RetCode(v), 0);
  EXPECT_EQ(Bytes(v.begin() + 7, v.end()), (Bytes{4, 6, 2, 1}));
  const Bytes w = Ask(ReqStateWord());
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(U32(w, 0), 0x0Cu);  // events and marked states waiting
}

// The index at offset 18 of each reply is sent back as the next request, starting from -1. Return
// code 30 ends the walk. The size check keeps a list that never reaches 30 from looping forever.
TEST_P(Commands, ZoneList) {
  std::vector<uint8_t> words;
  int index = -1;
  for (;;) {
    const Bytes r = Ask(ReqZones(index));
    if (RetCode(r) == 30) break;
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(RetCode(r), 0);
    EXPECT_EQ(r[7], 1);
    EXPECT_EQ(r[8], 7);
    EXPECT_TRUE(RecordCrcOk(r, 9, 7));
    words.push_back(r[14]);
    index = S16(r, 18);
    ASSERT_LT(words.size(), 10u);
  }
  EXPECT_EQ(words, (std::vector<uint8_t>{128, 129}));
}

// Uses the same walk as the zone list, but each record is 36 bytes from offset 9, its CRC sits at
// offsets 45 and 46, and the next index is at offset 47. Every record starts with the serial and
// then the detector id at offset 11.
TEST_P(Commands, DetectorsOfAZone) {
  std::vector<int> ids;
  int index = -1;
  for (;;) {
    const Bytes r = Ask(ReqZoneTcos(index, 1));
    if (RetCode(r) == 30) break;
    ASSERT_EQ(r.size(), 49u);
    EXPECT_EQ(r[7], 2);
    EXPECT_EQ(r[8], 5);
    EXPECT_TRUE(RecordCrcOk(r, 9, 36));
    EXPECT_EQ(U16(r, 9), kSerial);
    EXPECT_EQ(Bytes(r.begin() + 20, r.begin() + 24), Zone(1));
    ids.push_back(U16(r, 11));
    index = S16(r, 47);
    ASSERT_LT(ids.size(), 10u);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));

  // Only detector 3 passes the fire filter in this scenario, so it is the first and only record.
  const Bytes fire = Ask(ReqZoneTcos(-1, 1, 3));  // only fire detectors
  EXPECT_EQ(U16(fire, 11), 3);
  EXPECT_EQ(fire[13], 3);
  EXPECT_EQ(Bytes(fire.begin() + 14, fire.begin() + 18), (Bytes{0x13, 0xAA, 0xAA, 0x01}));  // "1.3"
  // A zone the scenario lacks gives return code 5 rather than 30.
  EXPECT_EQ(RetCode(Ask(ReqZoneTcos(-1, 9))), 5);  // no such zone
}

// The word index is a single byte, and 255 asks for the first word. Each reply's word id at r[9]
// becomes the next index, and its 16-byte text at offset 10 is followed by a CRC at offset 26.
// Word 60 comes ahead of the scenario's words 128 to 134.
TEST_P(Commands, UserWords) {
  std::vector<int> ids;
  Bytes office;
  uint8_t index = 255;
  for (;;) {
    const Bytes r = Ask(ReqWords(index));
    if (RetCode(r) == 30) break;
    ASSERT_EQ(r.size(), 28u);
    EXPECT_TRUE(RecordCrcOk(r, 10, 16));
    ids.push_back(r[9]);
    if (r[9] == 128) office.assign(r.begin() + 10, r.begin() + 26);
    index = r[9];
    ASSERT_LT(ids.size(), 20u);
  }
  EXPECT_EQ(ids, (std::vector<int>{60, 128, 129, 130, 131, 132, 133, 134}));
  Bytes expected = EncodeDisplayText("Офис");
  // The record always holds 16 text bytes, so a shorter encoded text is compared with zero
  // padding.
  expected.resize(16, 0);
  EXPECT_EQ(office, expected);
}

// A full dictionary holds word 255, the request value for the first word: the request after
// word 255 gets the first word again.
TEST_P(Commands, FullDictionaryEndsWithWord255) {
  // Fills the dictionary with every id from 128 to 255, so no request ever gets code 30. The loop
  // therefore runs a fixed 129 times: 128 steps reach word 255, and one more step wraps back to
  // word 128.
  Json::Value s = BasicScenario();
  s["words"] = Json::Value(Json::arrayValue);
  for (int id = 128; id <= 255; ++id) {
    Json::Value w;
    w["id"] = id;
    w["text"] = "W" + std::to_string(id);
    s["words"].append(w);
  }
  Start(s);
  std::vector<int> ids;
  uint8_t index = 255;
  for (int i = 0; i < 129; ++i) {
    const Bytes r = Ask(ReqWords(index));
    ASSERT_EQ(RetCode(r), 0);
    ids.push_back(r[9]);
    index = r[9];
  }
  EXPECT_EQ(ids.front(), 128);
  EXPECT_EQ(ids[127], 255);
  EXPECT_EQ(ids[128], 128);
}

// The same event twice (an alarm, its restore and the alarm again within one second): two
// records, byte for byte alike, each with an index of its own.
TEST_P(Commands, RepeatedRecordIsByteForByteAlike) {
  // The first ReqEvents(5) acknowledges the five scenario events, so the read that follows returns
  // only the two appended records. Those records take indexes 5 and 6, and the reply's next index
  // is 7.
  Json::Value ev;
  ev["time"] = 850640700;
  ev["tco"] = 2;
  ev["event"] = 258;
  Ask(ReqEvents(5));
  sim_->AppendEvent(ev);
  sim_->AppendEvent(ev);
  const Bytes r = Ask(ReqEvents(-1));
  ASSERT_EQ(r[9], 2);
  EXPECT_EQ(S16(r, 7), 7);
  EXPECT_EQ(Bytes(r.begin() + 10, r.begin() + 26), Bytes(r.begin() + 26, r.begin() + 42));
  EXPECT_EQ(RetCode(Ask(ReqEvents(6))), 0) << "the second one from its own index";
}

// Detector 3 gives a 19-byte reply with its state, 769, at offset 13. An unknown detector and a
// wrong serial both give 49.
TEST_P(Commands, SingleAndListedStates) {
  const Bytes one = Ask(ReqOneState(3));
  ASSERT_EQ(one.size(), 19u);
  EXPECT_EQ(Bytes(one.begin() + 7, one.begin() + 13), (Bytes{2, 3, 0x34, 0x12, 3, 0}));
  EXPECT_EQ(U16(one, 13), 769);
  EXPECT_EQ(RetCode(Ask(ReqOneState(99))), 49);
  EXPECT_EQ(RetCode(Ask(ReqOneState(3, kSerial + 1))), 49);

  // The list reply has a fixed 16 slots of 12 bytes after an 11-byte head: 11 + 16 * 12 = 203. The
  // count is at offset 9. Within a slot, offset 2 holds the id, offset 4 the state and offset 10
  // the index. The unknown id 99 still takes its slot, with index -1.
  const Bytes list = Ask(ReqStateList({1, 99, 4}));
  ASSERT_EQ(list.size(), 203u);
  EXPECT_EQ(U16(list, 9), 3);
  EXPECT_EQ(U16(list, 11 + 2), 1);
  EXPECT_EQ(U16(list, 11 + 4), 257);
  EXPECT_NE(S16(list, 11 + 10), -1);
  EXPECT_EQ(U16(list, 23 + 2), 99);
  EXPECT_EQ(S16(list, 23 + 10), -1);
  EXPECT_EQ(U16(list, 35 + 4), 257);
  EXPECT_EQ(S16(list, 47 + 10), -1);  // entries past the count
}

// An empty acknowledgement list returns the marked detectors 2 and 5, and leaves bit 0x04 set.
// Sending back their indexes acknowledges them. A mark made afterwards gets an index of its own,
// so repeating the old indexes leaves it in place.
TEST_P(Commands, MarkedStatesInBatches) {
  Bytes r = Ask(ReqMarkedBatch({}));
  ASSERT_EQ(r.size(), 203u);
  ASSERT_EQ(U16(r, 9), 2);
  EXPECT_EQ(U16(r, 11 + 2), 2);
  EXPECT_EQ(U16(r, 11 + 4), 258);
  EXPECT_EQ(U16(r, 23 + 2), 5);
  EXPECT_TRUE(U32(r, 0) & 0x04) << "still marked until acknowledged";
  const int i0 = S16(r, 11 + 10), i1 = S16(r, 23 + 10);
  EXPECT_NE(i0, i1);

  r = Ask(ReqMarkedBatch({i0, i1}));
  EXPECT_EQ(U16(r, 9), 0);
  EXPECT_FALSE(U32(r, 0) & 0x04);
  EXPECT_EQ(sim_->MarkedCount(), 0u);

  sim_->SetTcoState(2, 4, 0x0102);
  EXPECT_TRUE(sim_->StateWord() & 0x04);
  r = Ask(ReqMarkedBatch({i0, i1}));  // stale acknowledgements do not swallow the new mark
  ASSERT_EQ(U16(r, 9), 1);
  EXPECT_EQ(U16(r, 11 + 2), 4);
  EXPECT_EQ(U16(r, 11 + 4), 0x0102);
  EXPECT_EQ(U16(Ask(ReqOneState(4)), 13), 0x0102);
}

// The reply is 21 bytes, with the detector at offset 11 and the next index at offset 19, which is
// fed back. Walking on to code 30 acknowledges every mark on the way, so none remain.
TEST_P(Commands, NextMarkedStateOneByOne) {
  std::vector<int> tcos;
  int index = -1;
  for (;;) {
    const Bytes r = Ask(ReqNextMarked(index));
    if (RetCode(r) == 30) break;
    ASSERT_EQ(r.size(), 21u);
    tcos.push_back(U16(r, 11));
    index = S16(r, 19);
    ASSERT_LT(tcos.size(), 5u);
  }
  EXPECT_EQ(tcos, (std::vector<int>{2, 5}));
  EXPECT_EQ(sim_->MarkedCount(), 0u);
}

// The reply has a 10-byte head and then 16-byte records: the time is at record offset 0 and the
// event code at offset 9. Reading alone leaves the cursor at 0. Only sending back the next index,
// 5, acknowledges the records: the reply then has code 31 (nothing further) and bit 0x08 is
// cleared.
TEST_P(Commands, EventLogCursorAndAcknowledgement) {
  Bytes r = Ask(ReqEvents(-1));
  ASSERT_EQ(RetCode(r), 0);
  ASSERT_EQ(r[9], 5);
  ASSERT_EQ(r.size(), 10u + 5 * 16);
  EXPECT_EQ(S16(r, 7), 5);
  EXPECT_EQ(U32(r, 10), 850640400u);
  EXPECT_EQ(r[14], 3);
  EXPECT_EQ(U16(r, 10 + 9), 8460);
  EXPECT_EQ(U16(r, 10 + 16 + 9), 257);
  EXPECT_EQ(r[10 + 16 + 11], 11);
  EXPECT_TRUE(U32(r, 0) & 0x08) << "waiting until acknowledged";
  EXPECT_EQ(sim_->EventCursor(), 0u);

  r = Ask(ReqEvents(5));
  EXPECT_EQ(RetCode(r), 31);
  EXPECT_FALSE(U32(r, 0) & 0x08);
  EXPECT_EQ(sim_->EventCursor(), 5u);

  Json::Value ev;
  ev["object_type"] = 2;
  ev["tco"] = 4;
  ev["event"] = 259;
  sim_->AppendEvent(ev);
  EXPECT_TRUE(sim_->StateWord() & 0x08);
  // The record's detector id is at offset 7 within it.
  r = Ask(ReqEvents(-1));  // from the first record not acknowledged
  ASSERT_EQ(r[9], 1);
  EXPECT_EQ(U16(r, 10 + 9), 259);
  EXPECT_EQ(U16(r, 10 + 7), 4);
  // Index 100 names no record in the log, which gives code 24.
  EXPECT_EQ(RetCode(Ask(ReqEvents(100))), 24);
}

// With events_per_reply set to 2, the five events come as 2, 2 and 1. Feeding back each next index
// acknowledges them all, so the cursor ends at 5.
TEST_P(Commands, EventsComeInBoundedReplies) {
  Json::Value s = BasicScenario();
  s["events_per_reply"] = 2;
  Start(s);
  std::vector<int> counts;
  int index = -1;
  for (;;) {
    const Bytes r = Ask(ReqEvents(index));
    if (RetCode(r) == 31) break;
    counts.push_back(r[9]);
    index = S16(r, 7);
    ASSERT_LT(counts.size(), 10u);
  }
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(sim_->EventCursor(), 5u);
}

// The log's indexes start where the scenario says and wrap to 0: the reading goes on
// across the wrap, and an index names the latest record that carries it.
TEST_P(Commands, EventIndexStartsAnywhereAndWraps) {
  // With start 32765 and wrap 32768, the records are 32765, 32766, 32767, 0 and 1. The replies
  // hand back 32767, then 1, then 2, and index 2 gets code 31. With start 3 and wrap 6, the
  // records are 3, 4, 5, 0 and 1, giving 5, 1 and 2. The invalid index names no held record. In
  // the second case it equals the wrap value, which no record can carry.
  struct Case { int start, wrap; std::vector<int> indexes; int invalid; };
  for (const Case& c : {Case{32765, 32768, {-1, 32767, 1, 2}, 100}, Case{3, 6, {-1, 5, 1, 2}, 6}}) {
    Json::Value s = BasicScenario();
    s["events_per_reply"] = 2;
    s["event_index_start"] = c.start;
    s["event_index_wrap"] = c.wrap;
    Start(s);
    std::vector<int> asked;
    int index = -1;
    for (;;) {
      asked.push_back(index);
      const Bytes r = Ask(ReqEvents(index));
      if (RetCode(r) == 31) break;
      index = S16(r, 7);
      ASSERT_LT(asked.size(), 10u);
    }
    EXPECT_EQ(asked, c.indexes) << c.start;
    EXPECT_EQ(sim_->EventCursor(), 5u);
    EXPECT_EQ(RetCode(Ask(ReqEvents(c.invalid))), 24) << c.start;
  }
}

// A log that holds as many records as its indexes name: a further event is dropped and
// counted, as a controller's full log loses its newest events.
TEST_P(Commands, AFullLogDropsNewEventsAndCountsThem) {
  // The basic scenario already holds five events, so all three appended ones are dropped.
  Json::Value s = BasicScenario();
  s["event_index_wrap"] = 6;  // room for 5 records not acknowledged
  Start(s);
  Json::Value ev;
  ev["object_type"] = 2;
  ev["tco"] = 4;
  ev["event"] = 259;
  for (int i = 0; i < 3; ++i) sim_->AppendEvent(ev);
  EXPECT_EQ(sim_->EventCount(), 5u);
  EXPECT_EQ(sim_->DroppedEvents(), 3u);
}

// The clock keeps running after it is set, so the read may be up to 2 seconds ahead of the value
// set.
TEST_P(Commands, Clock) {
  Bytes r = Ask(ReqClockSet(123456789));
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(RetCode(r), 0);
  r = Ask(ReqClockRead());
  ASSERT_EQ(r.size(), 11u);
  EXPECT_GE(U32(r, 7), 123456789u);
  EXPECT_LE(U32(r, 7), 123456789u + 2);
  EXPECT_LE(sim_->ClockSeconds() - 123456789u, 2u);
}

// The expected field is the return code both actions should give for this paramType and user.
struct ActionCase {
  uint8_t paramType;
  int user;
  int expected;
};

// Each case is sent both as detector action 0x0101 on detector 2 and as zone action 0x0201 on zone
// 1, and both must give the same code. The last action recorded is the zone action from the final
// case.
TEST_P(Commands, ActionsCheckRights) {
  const ActionCase cases[] = {
      {11, 5, 0},   // verified, may control
      {11, 7, 4},   // verified, no rights
      {11, 9, 11},  // verified, unknown user
      {10, 7, 0},   // not verified
      {6, 0, 0},    // no user
  };
  for (const ActionCase& c : cases) {
    const Bytes r = Ask(ReqTcoAction(0x0101, c.paramType, c.user, 2));
    EXPECT_EQ(RetCode(r), c.expected) << int(c.paramType) << " " << c.user;
    EXPECT_EQ(sim_->LastActionReturnCode(), c.expected);
    const Bytes z = Ask(ReqZoneAction(0x0201, c.paramType, c.user, 1));
    ASSERT_EQ(z.size(), 9u);
    EXPECT_EQ(RetCode(z), c.expected);
  }
  EXPECT_EQ(sim_->LastAction().command, 0x8F);
  EXPECT_EQ(sim_->LastAction().action, 0x0201);
}

// The zone action reply carries the number of detectors acted on at offset 7. A forced return code
// is only reported for a valid target: detector 99 gives 49, and the unknown zone 7 gives 5, which
// also becomes the last code recorded.
TEST_P(Commands, ActionResults) {
  Bytes z = Ask(ReqZoneAction(0x0201, 6, 0, 1));
  EXPECT_EQ(U16(z, 7), 3);  // detectors in zone 1
  sim_->SetActionReturnCode(9);
  EXPECT_EQ(RetCode(Ask(ReqTcoAction(0x0101, 6, 0, 1))), 9);
  EXPECT_EQ(RetCode(Ask(ReqTcoAction(0x0101, 6, 0, 99))), 49);
  EXPECT_EQ(RetCode(Ask(ReqZoneAction(0x0201, 6, 0, 7))), 5);
  EXPECT_EQ(sim_->LastActionReturnCode(), 5);
}

// An unknown command byte and a known command with too short a body can both give 27.
TEST_P(Commands, MalformedRequestsGetReturnCodes) {
  EXPECT_EQ(RetCode(Ask({0x99})), 27);
  EXPECT_EQ(RetCode(Ask({0x84, 3, 7, 0xFF, 0xFF})), 26);
  EXPECT_EQ(RetCode(Ask({0x85, 2, 8, 17, 0})), 24);  // too short and count above 16
  EXPECT_EQ(RetCode(Ask({0x8E, 1})), 24);
  EXPECT_EQ(RetCode(Ask({0x89, 2})), 27);
}

// By default, the error reply for the last word (code 30) is 9 bytes. With pad_error_replies on,
// each error reply has the size of that command's normal reply: for example, 28 for a word record
// and 49 for a detector record.
TEST_P(Commands, ErrorRepliesShortOrPadded) {
  EXPECT_EQ(Ask(ReqWords(134)).size(), 9u);
  Json::Value s = BasicScenario();
  s["pad_error_replies"] = true;
  Start(s);
  const struct {
    Bytes req;
    uint16_t rc;
    size_t size;
  } cases[] = {{ReqWords(134), 30, 28}, {ReqZones(1), 30, 20}, {ReqZoneTcos(-1, 9), 5, 49}, {ReqOneState(99), 49, 19},
               {ReqEvents(5), 31, 10}, {ReqZoneAction(1, 6, 0, 9), 5, 9}, {ReqTcoAction(1, 6, 0, 99), 49, 7}};
  for (const auto& c : cases) {
    const Bytes r = Ask(c.req);
    EXPECT_EQ(RetCode(r), c.rc) << int(c.req[0]);
    EXPECT_EQ(r.size(), c.size) << int(c.req[0]);
  }
}

// Requests are counted by their command byte. LastRequests keeps the whole frame with the serial,
// and the latest request is the last element.
TEST_P(Commands, RequestsAreCounted) {
  Ask(ReqVersion());
  Ask(ReqStateWord());
  Ask(ReqStateWord());
  EXPECT_EQ(sim_->RequestCount(0x80), 1u);
  EXPECT_EQ(sim_->RequestCount(0x81), 2u);
  EXPECT_EQ(sim_->TotalRequests(), 3u);
  const auto last = sim_->LastRequests(2);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1], RequestFrame(kSerial, ReqStateWord()));
}

// Runs every test in this suite over UDP, TCP and the pseudo-terminal.
INSTANTIATE_TEST_SUITE_P(AllLinks, Commands, ::testing::Values(Transport::kUdp, Transport::kTcp, Transport::kPty),
                         ParamName);

}  // namespace
}  // namespace ctlsim::test
