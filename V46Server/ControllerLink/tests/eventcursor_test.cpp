// Which records of an event reply are new, by the controller's indexes: a table of reading
// histories, each step a reply (or an acknowledgement, or a refusal) and what it must give.
#include <gtest/gtest.h>

#include <vector>

#include "eventcursor.h"

namespace {

struct Step {
  enum Kind { kReply, kAcknowledged, kRefused, kContinued } kind;
  int16_t asked = -1, next = 0;
  int count = 0;
  int skip = 0;  // kReply: records handed over already, or kNo or kAsk below
  int to = 0;    // HandedOverTo() after the step
  std::vector<uint8_t> records = {};  // kReply: each record's bytes, all one value; none: not given
};

Step Reply(int16_t asked, int16_t next, int count, int skip, int to) { return {Step::kReply, asked, next, count, skip, to}; }
// A reply with its records, each given by the value of all its bytes.
Step ReplyOf(int16_t asked, int16_t next, int skip, int to, std::vector<uint8_t> records) {
  const int count = static_cast<int>(records.size());
  return {Step::kReply, asked, next, count, skip, to, std::move(records)};
}
Step Ack(int to) { return {Step::kAcknowledged, -1, 0, 0, 0, to}; }
Step Refused() { return {Step::kRefused, -1, 0, 0, 0, -1}; }
Step Continued(int from) { return {Step::kContinued, -1, 0, 0, 0, from}; }  // by a cursor made anew

constexpr int kNo = EventCursor::kNotAnAnswer, kAsk = EventCursor::kAskIndex;

struct History {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const History& h, std::ostream* os) { *os << h.name; }

class Cursor : public ::testing::TestWithParam<History> {};

EventCursor::Record Filled(uint8_t value) {
  EventCursor::Record r;
  r.fill(value);
  return r;
}

TEST_P(Cursor, History) {
  EventCursor cursor;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& s = GetParam().steps[i];
    if (s.kind == Step::kReply) {
      std::vector<EventCursor::Record> records;
      for (uint8_t value : s.records) records.push_back(Filled(value));
      EXPECT_EQ(cursor.Take(s.asked, s.next, s.count, records.empty() ? nullptr : records.data()), s.skip) << "step " << i;
    } else if (s.kind == Step::kAcknowledged) {
      cursor.Acknowledged();
    } else if (s.kind == Step::kContinued) {
      cursor = EventCursor();
      cursor.ContinueFrom(s.to);
    } else {
      cursor.Forget();
    }
    EXPECT_EQ(cursor.HandedOverTo(), s.to) << "step " << i;
  }
}

const History kHistories[] = {
    {"FirstReplyIsNew", {Reply(-1, 12, 8, 0, 12), Reply(12, 20, 8, 0, 20), Reply(20, 21, 1, 0, 21)}},
    // Alarm and restore, acknowledged; then the same alarm again, byte for byte: a new record.
    {"RepeatedRecordAfterAcknowledgement", {Reply(-1, 2, 2, 0, 2), Ack(2), Reply(-1, 3, 1, 0, 3)}},
    {"RepeatedRecordAloneAfterAcknowledgement", {Reply(-1, 1, 1, 0, 1), Ack(1), Reply(-1, 2, 1, 0, 2)}},
    // The acknowledgement did not reach the controller: the last batch comes again first.
    {"LastBatchAgainWithMore", {Reply(-1, 5, 2, 0, 5), Reply(-1, 7, 4, 2, 7)}},
    {"LastBatchAgainAlone", {Reply(-1, 5, 2, 0, 5), Reply(-1, 5, 2, 2, 5), Reply(5, 6, 1, 0, 6)}},
    {"PartOfTheLastBatchAgain", {Reply(-1, 8, 4, 0, 8), Reply(-1, 9, 3, 2, 9)}},
    // An answer to k that does not start at k: a late answer, or one that repeats itself.
    {"AnswerToAnotherIndex", {Reply(-1, 5, 1, 0, 5), Reply(5, 5, 1, kNo, 5), Reply(5, 4, 2, kNo, 5), Reply(5, 7, 2, 0, 7)}},
    {"EmptyAnswer", {Reply(-1, 5, 1, 0, 5), Reply(5, 5, 0, 0, 5), Reply(5, 9, 0, kNo, 5)}},
    // Across the wrap: a wrapped batch is taken for k once; the same one again is late.
    {"WrapOnAnIndex", {Reply(-1, 62, 2, 0, 62), Reply(62, 1, 3, 0, 1), Reply(1, 1, 3, kNo, 1), Reply(1, 3, 2, 0, 3)}},
    {"WrapWithoutTheAcknowledgement", {Reply(-1, 63, 1, 0, 63), Reply(63, 1, 2, 0, 1), Reply(-1, 2, 3, 2, 2)}},
    // Not acknowledged, and the reply wraps after the index handed over to: whether it
    // starts there or at the last batch is not known, the answer to that index tells.
    {"WrapAfterTheIndexWithoutTheAcknowledgement",
     {Reply(-1, 298, 2, 0, 298), Reply(-1, 4, 8, kAsk, 298), Reply(298, 4, 6, 0, 4)}},
    {"WrapFromTheCursorAfterAcknowledgement", {Reply(-1, 62, 2, 0, 62), Ack(62), Reply(-1, 1, 3, 0, 1)}},
    // Behind what was handed over: late the first time; a controller that numbers anew says
    // so again and is read from the start.
    {"LateAnswerBehind", {Reply(-1, 10, 4, 0, 10), Ack(10), Reply(-1, 8, 2, kNo, 10), Reply(-1, 12, 2, 0, 12)}},
    {"NumberedAnew", {Reply(-1, 10, 4, 0, 10), Ack(10), Reply(-1, 3, 3, kNo, 10), Reply(-1, 3, 3, 0, 3)}},
    {"NumberedAnewOverlappingAfterAcknowledgement", {Reply(-1, 10, 4, 0, 10), Ack(10), Reply(-1, 12, 12, 0, 12)}},
    {"GapBeforeTheReply", {Reply(-1, 10, 4, 0, 10), Reply(-1, 20, 4, 0, 20)}},
    // A cursor made anew for the same controller goes on where the old one handed over to.
    {"ContinuedAfterAnAcknowledgementThatDidNotArrive", {Reply(-1, 10, 4, 0, 10), Continued(10), Reply(-1, 12, 6, 4, 12)}},
    {"ContinuedAfterAnAcknowledgement", {Reply(-1, 10, 4, 0, 10), Ack(10), Continued(10), Reply(-1, 12, 2, 0, 12)}},
    {"RefusedIndexIsForgotten", {Reply(-1, 10, 4, 0, 10), Refused(), Reply(-1, 10, 4, 0, 10)}},
    // Where the last batch may come again, its records tell: the same ones come again; other
    // ones at those indexes are a log begun anew (a controller restarted), and all new.
    {"LastBatchAgainByItsRecords", {ReplyOf(-1, 10, 0, 10, {1, 2, 3}), ReplyOf(-1, 12, 3, 12, {1, 2, 3, 4, 5})}},
    {"PartOfTheLastBatchAgainByItsRecords", {ReplyOf(-1, 10, 0, 10, {1, 2, 3}), ReplyOf(-1, 11, 2, 11, {2, 3, 4})}},
    {"LogBegunAnewAfterAnUnacknowledgedBatch",
     {ReplyOf(-1, 10, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), ReplyOf(-1, 12, 0, 12, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})}},
    {"LogBegunAnewReachingBeforeTheLastBatch", {ReplyOf(-1, 20, 0, 20, {1, 2, 3, 4}), ReplyOf(-1, 22, 0, 22, {5, 6, 7, 8, 9, 9, 9, 9})}},
    {"WrappedLastBatchAgainByItsRecords",
     {ReplyOf(-1, 63, 0, 63, {1}), ReplyOf(63, 1, 0, 1, {2, 3}), ReplyOf(-1, 2, 2, 2, {2, 3, 4})}},
};

INSTANTIATE_TEST_SUITE_P(Table, Cursor, ::testing::ValuesIn(kHistories), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
