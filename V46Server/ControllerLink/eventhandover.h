#pragma once
// How far the core has taken what one controller thread handed over. The controller drops
// a record from its log once the next event request acknowledges it; that request goes out
// only after the core has handled every record posted before it and the event ring file
// holds their events, so that a crash of the server never takes an event the controller has
// let go (it sends what was not acknowledged again). A ring file that cannot be written
// holds the records only as long as the ring writer tries it before it gives up (a moment):
// then the events are in memory only, and the controller's polling goes on.
#include <atomic>
#include <cstdint>

#include "ringwritten.h"

class EventHandover {
 public:
  // The controller thread posted a message of its events.
  void Posted() { ++mPosted; }
  // The core handled one; the ring's saves up to `ringSave` hold its events. It touches the
  // ring's mark once it has handled a batch, and the ring writer's progress wakes the rest.
  void Handled(uint64_t ringSave) {
    mRingSave = ringSave;
    ++mHandled;
  }
  // For the controller's thread: true once every message it posted is handled and the ring file
  // holds their events (or the writer gave up on them); waits at most `ms` for it.
  bool WaitSaved(RingWrittenMark& written, int ms) {
    const uint64_t posted = mPosted;
    return written.WaitUntil([&] { return mHandled >= posted && written.Written() >= mRingSave; }, ms);
  }

 private:
  std::atomic<uint64_t> mPosted{0};
  std::atomic<uint64_t> mHandled{0};
  std::atomic<uint64_t> mRingSave{0};  // stored before mHandled grows: never behind what that covers
};
