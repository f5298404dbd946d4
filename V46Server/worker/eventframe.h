#pragma once
// The frame text of a controller's event, written straight from its fields: byte for byte
// the styled text of the ID_RTO_EVENT message (members sorted, three-blank indentation), so
// that what the ring saves and the clients get does not depend on which way it was made.
#include <cstdint>
#include <string>

#include "controllerevent.h"

namespace EventFrame {

// The styled text (without the frame's end mark) of `event` numbered `number`, with the
// parameter text the clients get.
std::string Text(const ControllerEvent& event, uint32_t number, const std::string& parameter);

}  // namespace EventFrame
