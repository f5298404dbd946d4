#pragma once
// An event of a registry object as a controller thread hands it to the core (1029): the
// texts of its ID_RTO_EVENT frame, made in the controller's thread. The core numbers it,
// turns an operator's number into the login and writes the frame from these fields, with
// no JSON value in between: that value was most of the cost of every event on both sides.
#include <cstdint>
#include <string>

#include "ringslot.h"

struct ControllerEvent {
  int32_t rtoId = 0;
  std::string rtoName;          // the object's name, as the registry holds it
  uint16_t eventId = 0;         // object event id
  unsigned eventType = 0;       // the event's class
  const char* eventName = "";   // the vocabulary's text: lives as long as the program
  std::string date;             // "dd.MM.yyyy"
  std::string time;             // "hh:mm:ss " (with the blank)
  std::string parameter;        // "Operator<n>" for an operator's event, otherwise its text
  RecordOrigin origin;          // the record of the controller's log it was made from
};
