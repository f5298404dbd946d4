#pragma once
// A kill between saving a controller's batch and its acknowledgement reaching the controller
// leaves the batch in the ring and still in the controller, which sends it again after the
// restart. The ring's slots name the record each event came from (controller, index in its
// log, the record's bytes): what matches is not numbered, sent or written again.
#include <QHash>
#include <vector>

#include "eventring.h"

class RetakenRecords {
 public:
  // The records the ring holds now (at the start), per controller, oldest first.
  void Note(const EventRing& ring);
  // True for a record the ring held at the start; an event (not a protocol record) that is
  // none ends the matching for its controller.
  bool Taken(const RecordOrigin& origin, bool event);

 private:
  // Per controller serial: until a controller brings a record that is not among them, what
  // it brings again is not taken.
  QHash<int, std::vector<RecordOrigin>> mTakenBeforeStart;
};
