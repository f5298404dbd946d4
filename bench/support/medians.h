#pragma once
// Medians of repeated measurements. Header-only, so that every benchmark can use them,
// also those built without the test harness that the rest of the support library needs.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// The middle value; of an even count, the mean of the two middle values; 0 of none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The lowest and the highest value: the spread beside a median; {0, 0} of none.
struct Spread {
  double low = 0, high = 0;
};
inline Spread SpreadOf(const std::vector<double>& values) {
  if (values.empty()) return {};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return {*low, *high};
}

// Median wall time in seconds of five runs of `fn`, after `warmUps` runs that are not
// timed (where a first run would pay for cold caches and a fresh allocator).
template <typename F>
double MedianSeconds(F fn, int warmUps = 0) {
  for (int i = 0; i < warmUps; ++i) fn();
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(seconds);
}

}  // namespace bench
