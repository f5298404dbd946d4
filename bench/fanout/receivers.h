#pragma once
// The subscribers of a fan-out run, read by a few threads of the driver, each polling its
// share of the connections, so that the driver is not the bottleneck at many subscribers.
// Every subscriber's messages are split and checked by the given parser.
#include <chrono>
#include <functional>
#include <vector>

#include "sequencecheck.h"

namespace bench {

// Takes the whole messages at the front of `data` into `check`; returns the bytes used.
using MessageParser = std::function<size_t(const char* data, size_t size, SequenceCheck& check)>;

struct ReceiveResult {
  std::chrono::steady_clock::time_point firstDelivery, lastDelivery;
  size_t delivered = 0, lost = 0, duplicates = 0, unattributed = 0;
  size_t closed = 0;  // subscribers the peer closed before they had every message
  double busiestThreadCpu = 0;  // CPU seconds of the driver's busiest reading thread
};

// Reads every connection until each has received `perSource` numbers of each of
// `sources`, or nothing arrived for `idleMs`. `start` is when the sources began. With
// `stallMs`, each reading thread stops reading for that long after its first delivery: a
// stalled subscriber, to show that a round it spoils is told as failed.
ReceiveResult Receive(const std::vector<int>& fds, int sources, long perSource, const MessageParser& parse,
                      std::chrono::steady_clock::time_point start, int stallMs = 0, int idleMs = 10000);

}  // namespace bench
