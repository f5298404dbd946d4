#include "eventcursor.h"

#include <algorithm>

int EventCursor::Take(int16_t asked, int16_t next, int count, const Record* records) {
  if (asked < 0) return TakeFromCursor(next, count, records);
  // The answer to k starts at k. Where a batch wraps its first index is unknown: only one
  // handed over already can be told apart.
  const bool wraps = next < count;
  const bool answers = count == 0 ? next == asked : wraps ? !IsRecent(next, count) : next - count == asked;
  return answers ? Accept(next, count, 0, records) : kNotAnAnswer;
}

int EventCursor::TakeFromCursor(int16_t next, int count, const Record* records) {
  if (mTo < 0) return Accept(next, count, 0, records);
  const bool wraps = next < count;
  const int first = next - count;
  if (!wraps && first == mTo) return Accept(next, count, 0, records);
  // Without the last acknowledgement the controller's cursor lies between the last batch's
  // start and mTo: the records before mTo come again, unless they are other records (a log
  // begun anew), which are all new.
  if (!mAcknowledged) {
    int skip = -1;
    if (!wraps && first <= mTo && mTo <= next) skip = mTo - first;
    else if (wraps && mTo < next) skip = count - next + mTo;
    else if (wraps) return kAskIndex;  // the wrap lies between the cursor and mTo, or after mTo
    if (skip >= 0 && LastBatchAgain(skip, records)) return Accept(next, count, skip, records);
    if (skip >= 0) {
      Forget();
      return Accept(next, count, 0, records);
    }
  }
  if (!wraps && next <= mTo) {
    // Behind what was handed over: a late answer, or a controller that numbers its records
    // anew, which it shows by answering so again.
    const bool again = mBehindFirst == first;
    mBehindFirst = first;
    if (!again) return kNotAnAnswer;
    Forget();
    return Accept(next, count, 0, records);
  }
  // Records after a gap, a wrap that starts at the cursor, a new numbering: all of them new.
  return Accept(next, count, 0, records);
}

int EventCursor::Accept(int16_t next, int count, int skip, const Record* records) {
  mBehindFirst = -1;
  if (count > skip) {
    mTo = next;
    mAcknowledged = false;
    mRecent.push_back({next, count});
    if (mRecent.size() > kRecentBatches) mRecent.pop_front();
    if (records) mLastRecords.assign(records, records + count);
    else mLastRecords.clear();
  } else if (mTo < 0) {
    mTo = next;
  }
  return skip;
}

bool EventCursor::LastBatchAgain(int skip, const Record* records) const {
  if (!records || mLastRecords.empty()) return true;
  const int last = static_cast<int>(mLastRecords.size());
  if (skip > last) return false;  // before the last batch: acknowledged long ago
  for (int k = 0; k < skip; ++k)
    if (records[k] != mLastRecords[static_cast<size_t>(last - skip + k)]) return false;
  return true;
}

void EventCursor::Forget() {
  mTo = -1;
  mAcknowledged = false;
  mRecent.clear();
  mLastRecords.clear();
}

void EventCursor::ContinueFrom(int handedOverTo) {
  Forget();
  if (handedOverTo >= 0) mTo = handedOverTo;
}

bool EventCursor::IsRecent(int16_t next, int count) const {
  return std::any_of(mRecent.begin(), mRecent.end(), [&](const Batch& b) { return b.next == next && b.count == count; });
}
