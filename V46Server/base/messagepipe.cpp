/*
 * A post goes straight into the pipe's queue, unless its thread has a ThreadBatch open; then it
 * waits in a thread-local list per pipe until the outermost batch ends. mWoken keeps at most one
 * wake-up outstanding: it is set when one is sent and cleared only by a Take that empties the
 * queue. mHeld holds wake-ups back until Release.
 */
#include "messagepipe.h"

#include <algorithm>

namespace {

// The thread's open batches, and what it posted meanwhile, pipe by pipe.
thread_local int tBatchDepth = 0;
thread_local std::vector<std::pair<MessagePipe*, std::vector<MessagePipe::Message>>> tBatched;

}  // namespace

MessagePipe::ThreadBatch::ThreadBatch() { ++tBatchDepth; }

MessagePipe::ThreadBatch::~ThreadBatch() {
  if (--tBatchDepth > 0) return;
  std::vector<std::pair<MessagePipe*, std::vector<Message>>> batched;
  // Swapped out first, so the next batch of this thread starts from an empty list.
  batched.swap(tBatched);
  for (const auto& [pipe, messages] : batched) pipe->PostAll(messages.data(), messages.size());
}

MessagePipe::~MessagePipe() {
  if (!mDrop) return;
  for (const Message& m : mQueue) mDrop(m.mes, m.w, m.l);
}

void MessagePipe::Post(const Message& m) {
  if (tBatchDepth == 0) return PostAll(&m, 1);
  for (auto& [pipe, messages] : tBatched)
    if (pipe == this) return messages.push_back(m);
  tBatched.emplace_back(this, std::vector<Message>{m});
}

void MessagePipe::PostAll(const Message* messages, size_t count) {
  bool wake = false;
  {
    CAutoLock lock(&mLock);
    mQueue.insert(mQueue.end(), messages, messages + count);
    if (mHeld) return;
    wake = !mWoken;
    mWoken = true;
  }
  if (wake) mWake();
}

std::vector<MessagePipe::Message> MessagePipe::Take(size_t max, bool& more) {
  CAutoLock lock(&mLock);
  const size_t n = std::min(max, mQueue.size());
  std::vector<Message> out(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(n));
  mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(n));
  more = !mQueue.empty();
  // Example: five messages queued, Take(3) leaves two with more true and no new wake-up. A second
  // Take(3) empties the queue, so the next post wakes again.
  if (!more) mWoken = false;
  return out;
}

void MessagePipe::Hold() {
  CAutoLock lock(&mLock);
  mHeld = true;
}

void MessagePipe::Release() {
  bool wake = false;
  {
    CAutoLock lock(&mLock);
    mHeld = false;
    wake = !mWoken && !mQueue.empty();
    mWoken = mWoken || wake;
  }
  if (wake) mWake();
}
