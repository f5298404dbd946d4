#pragma once
// The floor of a fan-out on this machine: one thread of the driver writes every message to
// every subscriber over loopback TCP, one send per subscriber for each batch of messages,
// and does nothing else. No server that numbers, stores and routes events can deliver
// faster, so the server's and mosquitto's figures are read as fractions of it.
#include <chrono>
#include <cstddef>

#include "receivers.h"

namespace bench {

struct FloorResult {
  std::chrono::steady_clock::time_point start;  // the hand-over: the first send
  ReceiveResult received;
  double senderCpuSeconds = 0;  // the sending thread's CPU, from the hand-over to its last send
  bool ok = false;              // false: the loopback connections could not be made
};

// `sources` x `perSource` messages of `size` bytes each (at least 8) to `subscribers`;
// `stallMs` as for Receive.
FloorResult RunFloor(int subscribers, int sources, long perSource, size_t size, int stallMs = 0);

}  // namespace bench
