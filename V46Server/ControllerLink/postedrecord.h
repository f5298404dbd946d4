#pragma once
// An event record as a controller thread hands it to the core, with the text of its
// parameter: made once, in the controller's thread, for both the protocol line and the
// JSON event.
#include <QString>

#include "tarskrecords.h"

struct PostedRecord {
  ProtocolRecord record;
  QString parameter;
};
