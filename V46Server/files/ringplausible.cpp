/*
 * Picks the longest chain of possible numbers, each above the one before it and at most kMaxStep
 * beyond it, by comparing every pair, then marks the chain by following its back links from its
 * last element.
 */
#include "ringplausible.h"

namespace RingPlausible {

std::vector<bool> Keep(const std::vector<uint32_t>& numbers) {
  const size_t n = numbers.size();
  // length[i]: the longest plausible run that ends at i; before[i]: its previous element.
  std::vector<int> length(n, 0);
  std::vector<long> before(n, -1);
  long best = -1;
  for (size_t i = 0; i < n; ++i) {
    if (!Possible(numbers[i])) continue;
    length[i] = 1;
    for (size_t j = 0; j < i; ++j) {
      const bool follows = length[j] > 0 && numbers[i] > numbers[j] && numbers[i] - numbers[j] <= kMaxStep;
      if (follows && length[j] + 1 > length[i]) {
        length[i] = length[j] + 1;
        before[i] = static_cast<long>(j);
      }
    }
    // With >= a later run of equal length wins: 5, 9, 3, 4 has two runs of two, and 3, 4 is kept.
    if (best < 0 || length[i] >= length[static_cast<size_t>(best)]) best = static_cast<long>(i);
  }
  std::vector<bool> keep(n, false);
  for (long k = best; k >= 0; k = before[static_cast<size_t>(k)]) keep[static_cast<size_t>(k)] = true;
  return keep;
}

}  // namespace RingPlausible
