// The normal distribution in the extended type: Φ from its power series near
// the centre and from Laplace's continued fraction in the tails, e^y by
// reduction to |r| <= ln 2 / 2 and its Taylor series, the quantile by
// halving a bracket and then Newton's steps.
#include "analysis/NormalDistribution.h"

namespace vantrel {
namespace {

// ln 2 as 49 bits and a double: k ln2High is exact for |k| < 2^15, and the
// two parts give ln 2 to about 2^-102.
const Extended kLn2High = 0x1.62e42fefa39e0p-1;
const Extended kLn2Low = 1.6885250050761978e-15;
// 1/sqrt(2 pi) as the sum of two doubles, rounded once to the extended type.
const Extended kInverseSqrtTwoPi = Extended{0.3989422804014327} + Extended{-2.49232720227773e-17};

// Beyond this distance from the centre Φ's tail is below every extended
// value (Φ(-151) < 10^-4952).
constexpr int kFarTail = 151;
// Where the continued fraction takes over from the series, and the number
// of its terms that gives the tail to 2^-66 from there on.
constexpr double kTailFrom = 2;
constexpr int kTailTerms = 160;

// φ(t), the standard normal density, with t^2 taken exactly as the sum of
// two extended values: t split into halves of 32 bits (Veltkamp), so that
// the rounding of the exponent does not grow with t.
Extended Density(Extended t) {
  const Extended spread = t * Extended{4294967297.0};  // (2^32 + 1) t
  const Extended high = spread - (spread - t);
  const Extended low = t - high;
  // t^2 = high^2 + (2 high + low) low, the first term exact.
  return kInverseSqrtTwoPi * NegativeExponential(-(high * high) / 2, -((2 * high + low) * low) / 2);
}

// Φ(-t) for 0 <= t <= kFarTail.
Extended LowerTail(Extended t) {
  if (t < kTailFrom) {
    // 1/2 - φ(t) (t + t^3/3 + t^5/(3·5) + ...), every term positive.
    Extended term = t, sum = t;
    const Extended square = t * t;
    for (int odd = 3; sum + term != sum; odd += 2) {
      term = term * square / odd;
      sum += term;
    }
    return Extended{0.5} - Density(t) * sum;
  }
  // φ(t) / (t + 1/(t + 2/(t + 3/(t + ...)))), evaluated from its last term.
  Extended denominator = t;
  for (int n = kTailTerms; n >= 1; --n) denominator = t + n / denominator;
  return Density(t) / denominator;
}

}  // namespace

Extended NegativeExponential(Extended y, Extended extra) {
  if (y + extra < -11400) return 0;
  // y + extra = k ln 2 + r with |r| about ln 2 / 2 at most.
  using std::rint;
  const Extended k = rint(y / kLn2High);
  const Extended r = ((y - k * kLn2High) - k * kLn2Low) + extra;
  Extended term = 1, sum = 1;
  for (int n = 1; sum + term != sum; ++n) {
    term = term * r / n;
    sum += term;
  }
  using std::ldexp;
  return ldexp(sum, static_cast<int>(static_cast<double>(k)));
}

Extended NormalDistribution(Extended x) {
  if (x < -kFarTail) return 0;
  if (x > kFarTail) return 1;
  if (x <= 0) return LowerTail(-x);
  return 1 - LowerTail(x);
}

Extended NormalQuantile(Extended p) {
  if (p > 0.5) return -NormalQuantile(1 - p);
  if (p == 0.5) return 0;
  // The root of Φ(x) = p below 0: halving the bracket [-40, 0] (Φ(-40) is
  // below every double) to a width of 1/64, then Newton's steps, which
  // converge from there to the last bit.
  Extended low = -40, high = 0;
  while (high - low > Extended{1.0 / 64}) {
    const Extended middle = (low + high) / 2;
    (NormalDistribution(middle) < p ? low : high) = middle;
  }
  Extended x = (low + high) / 2;
  for (int step = 0; step < 50; ++step) {
    const Extended next = x - (NormalDistribution(x) - p) / Density(x);
    if (next == x) break;
    x = next;
  }
  return x;
}

}  // namespace vantrel
