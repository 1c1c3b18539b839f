// Running sums that keep the rounding of the literal loops: each addition is
// made in extended precision and its result rounded to double as it is
// stored. Several accumulators take the same terms at once, which hides the
// latency of the add and the rounding store without changing any value:
// every accumulator gets exactly its own additions, in exactly its own order.
// No checks: an overflow leaves an infinity (or a not-a-number) in the
// accumulator, which callers test for with AllFinite.
#pragma once

#include <cmath>
#include <cstddef>

#include "base/Arithmetic.h"

namespace vantrel {

// For each term in turn, and for each accumulator: accumulator = term + accumulator.
inline void AccumulateInOrder(const Extended* terms, std::size_t count, double* accumulators,
                              std::size_t width) {
  for (std::size_t i = 0; i < count; ++i) {
    const Extended term = terms[i];
#pragma GCC unroll 8
    for (std::size_t k = 0; k < width; ++k) {
      accumulators[k] = static_cast<double>(term + accumulators[k]);
    }
  }
}

// True when no value of [values, values + count) is an infinity or a not-a-number.
template <typename Real>
bool AllFinite(const Real* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

}  // namespace vantrel
