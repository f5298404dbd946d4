#pragma once
// An outgoing frame made once and queued for many connections: an event's or a state's
// frame goes to every subscriber without a copy per subscriber. Its bytes never change
// once made; every holder (the worker while it posts, each send queue) holds a reference,
// and the last one to let go frees the frame, in whichever thread that is.
//
// A reference crosses threads in the word of a thread message: ShareIntoWord hands one in,
// FromWord takes it out again, exactly once per word.
#include <atomic>
#include <string>
#include <utility>

#include "threadpayload.h"

class SharedFrame {
 public:
  SharedFrame() = default;
  // A new frame of these bytes, this its first reference.
  explicit SharedFrame(std::string bytes) : mBlock(new Block{{1}, std::move(bytes)}) {}
  SharedFrame(const SharedFrame& other) : mBlock(other.mBlock) { Hold(); }
  SharedFrame(SharedFrame&& other) noexcept : mBlock(std::exchange(other.mBlock, nullptr)) {}
  SharedFrame& operator=(SharedFrame other) noexcept {
    std::swap(mBlock, other.mBlock);
    return *this;
  }
  ~SharedFrame() { Release(); }

  bool IsNull() const { return mBlock == nullptr; }
  const char* Data() const { return mBlock ? mBlock->bytes.data() : nullptr; }
  int Size() const { return mBlock ? static_cast<int>(mBlock->bytes.size()) : 0; }

  // Another reference, as a message word; this one stays.
  long ShareIntoWord() const {
    Hold();
    return PointerIntoWord(mBlock);
  }
  // The reference a word holds (one that ShareIntoWord made); taken once.
  static SharedFrame FromWord(long word) {
    SharedFrame frame;
    frame.mBlock = PointerFromWord<Block>(word);
    return frame;
  }

 private:
  struct Block {
    std::atomic<long> holders;
    const std::string bytes;
  };

  void Hold() const {
    if (mBlock) mBlock->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() {
    // The last holder reads the bytes nobody else still reads: acquire what they did.
    if (mBlock && mBlock->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mBlock;
    mBlock = nullptr;
  }

  Block* mBlock = nullptr;
};
