#pragma once
// An event record as a controller thread hands it to the core, with the texts made from it
// in the controller's thread: the parameter's text, for both the protocol line and the
// object event, and the protocol line up to that parameter.
#include <QString>

#include "ringslot.h"
#include "tarskrecords.h"

struct PostedRecord {
  ProtocolRecord record;
  QString parameter;
  // The protocol line's time, event and object, on one line and ended by the tab before
  // the parameter: named under the number the record was read with.
  QString lineHead;
  RecordOrigin origin;  // the controller and the record's index in its log, when known
};
