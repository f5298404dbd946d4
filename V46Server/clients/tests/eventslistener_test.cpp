// The numbers a connection was sent, which a replay does not send again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "eventslistener.h"

namespace {

struct Case {
  const char* what;
  std::vector<uint32_t> sent;  // in the order they are marked
  uint32_t oldest;             // the ring's oldest event while they are marked
  std::vector<uint32_t> held, notHeld;
};

const Case kCases[] = {
    {"rising numbers", {5, 6, 7, 9}, 1, {5, 6, 7, 9}, {4, 8, 10}},
    {"a replay below the live ones, and repeats", {100, 101, 40, 70, 101, 40, 55}, 1, {40, 55, 70, 100, 101}, {41, 99, 102}},
    {"past the bound, those below the oldest forgotten", [] {
       std::vector<uint32_t> v;
       for (uint32_t n = 1; n <= 3000; ++n) v.push_back(n);
       return v;
     }(), 2001, {2001, 2500, 3000}, {1, 1000}},
};

}  // namespace

TEST(EventsListener, TellsWhichNumbersWereSent) {
  for (const Case& c : kCases) {
    EventsListener l;
    for (uint32_t n : c.sent) l.MarkSent(n, c.oldest);
    for (uint32_t n : c.held) EXPECT_TRUE(l.WasSent(n)) << c.what << ": " << n;
    for (uint32_t n : c.notHeld) EXPECT_FALSE(l.WasSent(n)) << c.what << ": " << n;
    EXPECT_TRUE(std::is_sorted(l.mSentEventIds.begin(), l.mSentEventIds.end())) << c.what;
    EXPECT_LE(l.mSentEventIds.size(), 2048u) << c.what;
  }
}
