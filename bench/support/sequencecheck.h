#pragma once
// What one subscriber received: every source (controller or publisher) numbers its
// messages 0, 1, 2, ...; each number must arrive exactly once and in order. Losses and
// duplicates are counted apart, so that one cannot cancel the other, and so are the
// messages that cannot be told to come from a source.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// The whole number of a message that carries only its low 16 bits (a controller's
// parameter), taken as the one of those nearest to `next`, the number expected next from
// its source: a stream in order never moves by half of 65536 at once.
long Unwrap16(long low16, long next);

class SequenceCheck {
 public:
  SequenceCheck(int sources, long perSource);
  void Take(int source, long number);
  // Called with each number that arrives in order (not with those a gap skipped).
  void OnArrival(std::function<void(int source, long number)> arrived) { mArrived = std::move(arrived); }
  void Unattributed() { ++mUnattributed; }
  bool Complete() const { return mCompleteSources == mNext.size(); }

  size_t Delivered() const { return mDelivered; }
  // The number expected next from `source`: those below it have arrived.
  long Next(int source) const { return mNext[static_cast<size_t>(source)]; }
  // Numbers that never arrived (gaps, and the missing tail of each source).
  size_t Lost() const;
  // Numbers a gap skipped (not the missing tail of a source): each counts once.
  size_t Gaps() const { return mGaps; }
  // Numbers at or below one already taken: repeated or out of order.
  size_t Duplicates() const { return mDuplicates; }
  size_t UnattributedCount() const { return mUnattributed; }

 private:
  std::vector<long> mNext;  // the number expected next, per source
  std::function<void(int, long)> mArrived;
  long mPerSource;
  size_t mCompleteSources = 0, mDelivered = 0, mGaps = 0, mDuplicates = 0, mUnattributed = 0;
};

}  // namespace bench
