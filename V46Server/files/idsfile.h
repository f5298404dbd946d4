#pragma once
// IDs.dat: the counters of object ids and event numbers, kept across restarts.
#include <QString>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)
struct IdRtoProtocol {
  uint32_t idRto = 1;    // the next object id to hand out
  uint32_t idState = 1;  // unused
  uint32_t idEvent = 1;  // the last event number handed out
};
#pragma pack(pop)
static_assert(sizeof(IdRtoProtocol) == 12, "IDs.dat holds one 12-byte record");

// Reads IDs.dat (path from the configuration directory) into memory once; later calls
// work on the copy in memory and write the whole record back atomically each time.
void LoadIdCounters();
// Raises the counters above what the registry and the event ring already hold, so that a
// lost or short IDs.dat never makes an id or an event number repeat.
void SeedIdCounters(uint32_t highestRtoId, uint32_t highestEventId);
uint32_t GetNewRtoId();
uint32_t GetNewIdEvent();
IdRtoProtocol CurrentIdCounters();
// Writes the exact counters (at a clean stop); until then the file may hold a block of
// event numbers ahead, so that numbers never repeat after a crash.
void FlushIdCounters();
// While one lives, the counters change in memory only and IDs.dat is written once when
// the last one ends: a merge that hands out thousands of ids writes the file once, before
// the registry that uses them is saved. Main worker only, like the counters.
class IdWriteBatch {
 public:
  IdWriteBatch();
  ~IdWriteBatch();
  IdWriteBatch(const IdWriteBatch&) = delete;
  IdWriteBatch& operator=(const IdWriteBatch&) = delete;
};
// Forgets what was loaded (tests).
void ResetIdCountersForTest();
// Tests: the milliseconds the event number blocks are timed by (none: the real clock).
void SetIdClockForTest(std::function<qint64()> clockMs);
