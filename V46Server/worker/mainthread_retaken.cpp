// A kill between saving a controller's batch and its acknowledgement reaching the controller
// leaves the batch in the ring and still in the controller, which sends it again after the
// restart. The ring's slots name the record each event came from (controller, index in its
// log, the record's bytes): what matches is not numbered, sent or written again.
#include <algorithm>

#include "mainthread.h"

void CMainThread::NoteRecordsTakenBeforeStart() {
  mTakenBeforeStart.clear();
  RecordOrigin origin;
  for (const RTO_EVENT_STATE_BUFFER* slot : mEventRing.Records())
    if (slot->Origin(origin)) mTakenBeforeStart[origin.serial].push_back(origin);
}

bool CMainThread::TakenBeforeStart(const RecordOrigin& origin, bool event) {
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
