#include "messagepipe.h"

#include <algorithm>

void MessagePipe::Post(const Message& m) {
  bool wake = false;
  {
    CAutoLock lock(&mLock);
    mQueue.push_back(m);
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
