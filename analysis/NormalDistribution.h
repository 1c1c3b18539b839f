// The standard normal distribution function and its inverse in the extended
// type, from + - * / and the square root alone (no platform library), so
// that every platform computes the same bits. Method and accuracy:
// docs/normal-distribution.md.
#pragma once

#include "base/Arithmetic.h"

namespace vantrel {

// e^(y + extra) for y + extra <= 0, extra being small beside y or 0 (which
// carries what y cannot hold); 0 where it is below every extended value.
Extended NegativeExponential(Extended y, Extended extra = 0);

// Φ(x), the probability that a standard normal value is at most x.
Extended NormalDistribution(Extended x);

// The x with Φ(x) = p, for p in (0, 1).
Extended NormalQuantile(Extended p);

}  // namespace vantrel
