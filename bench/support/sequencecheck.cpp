/*
 * Keeps, per source, the number expected next: Take counts each number as unattributed, duplicate
 * or a step forward that adds the numbers it skipped to the gaps, and Lost adds each source's
 * unreceived tail.
 */
#include "sequencecheck.h"

namespace bench {

long Unwrap16(long low16, long next) {
  constexpr long kSpan = 0x10000;
  // With next 70000 (0x11170) and low16 5, n = 0x10005 = 65541, within 32768 of next, so it stays.
  long n = (next & ~(kSpan - 1)) | (low16 & (kSpan - 1));
  if (n < next - kSpan / 2) n += kSpan;
  else if (n >= next + kSpan / 2) n -= kSpan;
  return n;
}

SequenceCheck::SequenceCheck(int sources, long perSource)
    : mNext(static_cast<size_t>(sources), 0), mPerSource(perSource) {}

void SequenceCheck::Take(int source, long number) {
  if (source < 0 || static_cast<size_t>(source) >= mNext.size() || number < 0 || number >= mPerSource) {
    ++mUnattributed;
    return;
  }
  long& next = mNext[static_cast<size_t>(source)];
  if (number < next) {
    ++mDuplicates;
    return;
  }
  mGaps += static_cast<size_t>(number - next);
  next = number + 1;
  ++mDelivered;
  if (mArrived) mArrived(source, number);
  if (next == mPerSource) ++mCompleteSources;
}

size_t SequenceCheck::Lost() const {
  size_t tail = 0;
  for (long next : mNext) tail += static_cast<size_t>(mPerSource - next);
  return mGaps + tail;
}

}  // namespace bench
