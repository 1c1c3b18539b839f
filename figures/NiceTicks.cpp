#include "figures/NiceTicks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace vantrel {
namespace {

// Far more intervals than any axis asks for.
constexpr int64_t kMostIntervals = 1000;

}  // namespace

Ticks NiceTicks(double low, double high, int target) {
  if (high - low <= 0) {
    const double half = low == 0 ? 1 : std::fabs(low) / 2;
    low -= half;
    high += half;
  }
  const double raw = (high - low) / std::max(target, 1);
  const int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double power = std::pow(10.0, exponent);
  // The round factor nearest to the raw step (on a ratio scale), so that
  // the count of intervals stays near the target on either side.
  const double mantissa = raw / power;
  const double factor = mantissa < 1.5 ? 1 : mantissa < 3 ? 2 : mantissa < 7 ? 5 : 10;
  Ticks ticks;
  ticks.step = factor * power;
  // A step of 10 times a power is 1 times the next power.
  ticks.decimals = std::max(0, -(factor == 10 ? exponent + 1 : exponent));
  // Multiples of the step, each formed as index x step from a whole index,
  // so that no error accumulates from one tick to the next; a value within a
  // billionth of a step of a multiple counts as that multiple.
  const double first = std::floor(low / ticks.step + 1e-9);
  const double last = std::ceil(high / ticks.step - 1e-9);
  // Values so large beside their spread that whole indexes no longer count
  // one by one (beyond 2^53) still give a bounded number of ticks.
  const auto intervals = static_cast<int64_t>(std::clamp(last - first, 0.0, double{kMostIntervals}));
  for (int64_t k = 0; k <= intervals; ++k) {
    const double index = first + static_cast<double>(k);
    ticks.values.push_back(index == 0 ? 0.0 : index * ticks.step);
  }
  return ticks;
}

double RoundUp(double value) {
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= value * (1 - 1e-12)) return factor * power;
  }
  return 10 * power;
}

std::string TickText(double value, int decimals) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string result(text, end.ptr);
  if (result.find_first_not_of("-0.") == std::string::npos) return "0";
  return result;
}

}  // namespace vantrel
