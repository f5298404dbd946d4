#pragma once
// Which records of an event reply are new, decided by the controller's own indexes and never
// by the records' bytes: one detector can log the same record twice within a second (alarm,
// restore, alarm), and each of them is an event of its own.
//
// The controller numbers its records in a ring of int16 indexes whose size the link does not
// know (it wraps to 0 after its last index, or numbers anew from 0). A reply brings `count`
// records and `next`, the index after its last record, so its records carry next - count ..
// next - 1 unless the batch wraps (next < count). A request for index k acknowledges every
// record before k and asks from k; a request for -1 asks from the controller's own cursor,
// where the last acknowledgement that reached it left it.
//
// Only where the indexes leave it open whether records come again (the last batch, when its
// acknowledgement may not have reached the controller) are the records' bytes looked at:
// a controller that started its log anew meanwhile has other records at those indexes, and
// they are new.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class EventCursor {
 public:
  // Nothing of the reply is handed over: it does not answer the request.
  static constexpr int kNotAnAnswer = -1;
  // Nothing of the reply is handed over: where it starts is not known. The request for
  // HandedOverTo() tells, and acknowledges only what was handed over.
  static constexpr int kAskIndex = -2;
  using Record = std::array<uint8_t, 16>;
  // A reply to the request for `asked` (-1: from the controller's cursor), with its `count`
  // records when the caller has them. Returns the number of records at its start that were
  // handed over already, the others to be handed over now (the cursor has moved past them),
  // or one of the two values above.
  int Take(int16_t asked, int16_t next, int count, const Record* records = nullptr);
  // The request for HandedOverTo() was answered "no new records": the controller's cursor is
  // there.
  void Acknowledged() { mAcknowledged = mTo >= 0; }
  // The controller refused the index: it numbers its records anew, what it brings is new.
  void Forget();
  // Goes on where another cursor for the same controller handed over to (-1: nothing), its
  // last acknowledgement not known to have reached the controller.
  void ContinueFrom(int handedOverTo);
  // The index before which every record was handed over; -1: none by this cursor yet.
  int HandedOverTo() const { return mTo; }

 private:
  int TakeFromCursor(int16_t next, int count, const Record* records);
  int Accept(int16_t next, int count, int skip, const Record* records);
  // Whether the first `skip` records of a reply are the last `skip` ones of the last batch:
  // true when that cannot be told (no records).
  bool LastBatchAgain(int skip, const Record* records) const;
  bool IsRecent(int16_t next, int count) const;

  int mTo = -1;
  bool mAcknowledged = false;  // the controller's cursor is known to be at mTo
  int mBehindFirst = -1;       // first index of the last answer to -1 that lay behind mTo
  struct Batch {
    int16_t next;
    int count;
  };
  // Late answers come within a few exchanges: the last batches handed over tell a wrapped
  // batch that comes again from a new one.
  static constexpr size_t kRecentBatches = 8;
  std::deque<Batch> mRecent;  // oldest first
  std::vector<Record> mLastRecords;  // of the last batch handed over, when known
};
