/*
 * Checks RingPlausible::Keep case by case: for slot numbers in ring order, it marks the slots of
 * the longest rising run and, between runs of equal length, the newer one. Zeros, all-ones slots
 * and numbers that break the run are dropped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ringplausible.h"

namespace {

struct Case {
  const char* what;
  std::vector<uint32_t> numbers;
  std::vector<bool> kept;
};

}  // namespace

TEST(RingPlausible, KeepsTheLongestRisingRunAndSkipsWhatDoesNotFit) {
  // This number is far above every other number in its cases, so it cannot fit any run and is
  // dropped.
  const uint32_t far = 0xFFFFFFF0u;
  const Case cases[] = {
      {"rising with skips", {1, 2, 900, 1901, 65000}, {true, true, true, true, true}},
      {"one far beyond in the middle", {1, 2, far, 3, 4}, {true, true, false, true, true}},
      {"the newest far beyond", {1, 2, 3, far}, {true, true, true, false}},
      {"erased and empty slots", {1, 0xFFFFFFFFu, 2, 0, 3}, {true, false, true, false, true}},
      {"one below its neighbours", {10, 11, 3, 12}, {true, true, false, true}},
      {"only damage", {0, 0xFFFFFFFFu}, {false, false}},
      {"two runs: the longer", {5000000, 5000001, 100, 101, 102}, {false, false, true, true, true}},
      {"two runs as long: the newer", {100, 101, 50000000, 50000001}, {false, false, true, true}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RingPlausible::Keep(c.numbers), c.kept) << c.what;
}
