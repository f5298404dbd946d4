#pragma once
// Which event numbers read back from SaveProtQue.dat are plausible. The ring holds events in
// the order they were numbered, so their numbers rise from the tail to the head; a restart
// after a crash skips at most a block of numbers. A slot whose number breaks that rise, or
// jumps far beyond its neighbours (a damaged slot, slots full of 0xFF), is not an event of
// this ring: kept, it would set the counter next to the wrap and hide later events from
// the replay.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace RingPlausible {

// More than this between two events in a row is no skip of the numbering but damage.
constexpr uint32_t kMaxStep = 1u << 24;

// Whether a number can be an event's at all (0 is none, 0xFFFFFFFF erased bytes).
inline bool Possible(uint32_t number) { return number != 0 && number != 0xFFFFFFFFu; }

// For the numbers in ring order, oldest first: true for those of the longest run that rises
// by at most kMaxStep from each to the next (of equally long ones the newest).
std::vector<bool> Keep(const std::vector<uint32_t>& numbers);

}  // namespace RingPlausible
