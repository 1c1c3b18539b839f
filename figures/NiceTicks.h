// Round-number axis ticks: steps of 1, 2 or 5 times a power of ten that
// cover a range of values, and their labels with just the decimals the step
// needs. Labels are independent of the locale (a decimal point, never a
// comma).
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct Ticks {
  std::vector<double> values;  // ascending; the first at or below low, the last at or
                               // above high (within a billionth of a step)
  double step = 1;
  int decimals = 0;  // digits after the point that every label needs
};

// Ticks covering [low, high] (low <= high, both finite) with about `target`
// intervals (at least 1). An empty range is widened around its value.
Ticks NiceTicks(double low, double high, int target);

// The smallest of 1, 2 and 5 times a power of ten that is at least value
// (> 0): a round stride, e.g. for naming every k-th item.
double RoundUp(double value);

// A tick value with the given number of decimals; "0" for a value that
// rounds to zero, whatever its sign.
std::string TickText(double value, int decimals);

}  // namespace vantrel
