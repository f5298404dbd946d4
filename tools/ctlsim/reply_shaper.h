#pragma once
// Turns one reply's data into what goes on the wire, spoilt by the fault switches.
#include <vector>

#include "faults.h"
#include "frame.h"

namespace ctlsim {

struct WirePiece {
  int delayMs = 0;  // from the moment the reply is released
  Bytes bytes;
};

struct ShapedReply {
  bool close = false;      // close the TCP connection instead
  bool holdStale = false;  // release only when the next request arrives
  bool otherPort = false;  // UDP: sent from the simulator's second port
  std::vector<WirePiece> pieces;  // empty: nothing is sent
};

// The noise put before a frame: a lone 0x46, a 0xB9 not followed by 0x46, a 0xB6.
extern const Bytes kNoise;

// `request` is the request frame as received (what an echoing line sends back).
ShapedReply ShapeReply(uint16_t serial, Bytes data, const Faults& f, const Bytes& request, bool stuffed, bool tcp);

}  // namespace ctlsim
