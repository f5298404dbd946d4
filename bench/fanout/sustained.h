#pragma once
// Sustained streams: every source (controller or publisher) sends its events at a steady
// rate, and each event's latency runs from the moment it was handed over (put into its
// controller, or written by its publisher) to the moment the last subscriber has it.
#include <chrono>
#include <functional>
#include <vector>

#include "receivers.h"

namespace bench {

struct StreamResult {
  double p99Ms = 0, longestMs = 0;
  size_t events = 0, incomplete = 0;  // events, and those some subscriber missed or had twice
  bool Sustained(double boundMs) const { return events > 0 && incomplete == 0 && p99Ms < boundMs; }
};

using Clock = std::chrono::steady_clock;

// Reads `fds` while `feed` runs; `feed` hands over event `number` of `source` by calling
// its argument, which records the moment, for `perSource` numbers of each of `sources`.
StreamResult MeasureStream(const std::vector<int>& fds, int sources, long perSource, const MessageParser& parse,
                           const std::function<void(const std::function<void(int source, long number)>& handOver)>& feed);

}  // namespace bench
