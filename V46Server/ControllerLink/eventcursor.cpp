#include "eventcursor.h"

#include <algorithm>

int EventCursor::Take(int16_t asked, int16_t next, int count) {
  if (asked < 0) return TakeFromCursor(next, count);
  // The answer to k starts at k. Where a batch wraps its first index is unknown: only one
  // handed over already can be told apart.
  const bool wraps = next < count;
  const bool answers = count == 0 ? next == asked : wraps ? !IsRecent(next, count) : next - count == asked;
  return answers ? Accept(next, count, 0) : kNotAnAnswer;
}

int EventCursor::TakeFromCursor(int16_t next, int count) {
  if (mTo < 0) return Accept(next, count, 0);
  const bool wraps = next < count;
  const int first = next - count;
  if (!wraps && first == mTo) return Accept(next, count, 0);
  // Without the last acknowledgement the controller's cursor lies between the last batch's
  // start and mTo: the records before mTo come again.
  if (!mAcknowledged) {
    if (!wraps && first <= mTo && mTo <= next) return Accept(next, count, mTo - first);
    if (wraps && mTo < next) return Accept(next, count, count - next + mTo);
    if (wraps) return kAskIndex;  // the wrap lies between the cursor and mTo, or after mTo
  }
  if (!wraps && next <= mTo) {
    // Behind what was handed over: a late answer, or a controller that numbers its records
    // anew, which it shows by answering so again.
    const bool again = mBehindFirst == first;
    mBehindFirst = first;
    if (!again) return kNotAnAnswer;
    Forget();
    return Accept(next, count, 0);
  }
  // Records after a gap, a wrap that starts at the cursor, a new numbering: all of them new.
  return Accept(next, count, 0);
}

int EventCursor::Accept(int16_t next, int count, int skip) {
  mBehindFirst = -1;
  if (count > skip) {
    mTo = next;
    mAcknowledged = false;
    mRecent.push_back({next, count});
    if (mRecent.size() > kRecentBatches) mRecent.pop_front();
  } else if (mTo < 0) {
    mTo = next;
  }
  return skip;
}

void EventCursor::Forget() {
  mTo = -1;
  mAcknowledged = false;
  mRecent.clear();
}

void EventCursor::ContinueFrom(int handedOverTo) {
  Forget();
  if (handedOverTo >= 0) mTo = handedOverTo;
}

bool EventCursor::IsRecent(int16_t next, int count) const {
  return std::any_of(mRecent.begin(), mRecent.end(), [&](const Batch& b) { return b.next == next && b.count == count; });
}
