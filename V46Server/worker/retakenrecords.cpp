#include "retakenrecords.h"

#include <algorithm>

void RetakenRecords::Note(const EventRing& ring) {
  mTakenBeforeStart.clear();
  RecordOrigin origin;
  for (const RTO_EVENT_STATE_BUFFER* slot : ring.Records())
    if (slot->Origin(origin)) mTakenBeforeStart[origin.serial].push_back(origin);
}

bool RetakenRecords::Taken(const RecordOrigin& origin, bool event) {
  if (mTakenBeforeStart.isEmpty() || !origin.Known()) return false;
  const auto taken = mTakenBeforeStart.find(origin.serial);
  if (taken == mTakenBeforeStart.end()) return false;
  std::vector<RecordOrigin>& records = taken.value();
  const auto match = std::find(records.begin(), records.end(), origin);
  const bool found = match != records.end();
  // What it sends again comes in order; a new record ends what it had not let go.
  if (event) records.erase(records.begin(), found ? match + 1 : records.end());
  if (records.empty()) mTakenBeforeStart.erase(taken);
  return found;
}
