// The kinds of bootstrap interval and the normal distribution's
// functions, evaluated in extended precision and stored once each.
#include "analysis/Intervals.h"

#include <cmath>
#include <limits>

#include "base/Arithmetic.h"

namespace vantrel {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The value of sorted order statistics at the level alpha, interpolated on
// the normal quantile scale between the order statistics k and k + 1 where
// (m + 1) alpha lies between them (the end ones beyond them): Davison &
// Hinkley 1997, eq. (5.8).
double NormalScaleQuantile(const std::vector<double>& sorted, long double alpha) {
  const std::size_t m = sorted.size();
  const long double rank = (m + 1.0L) * alpha;
  const std::size_t k = static_cast<std::size_t>(std::trunc(rank));
  if (k == 0) return sorted.front();
  if (k >= m) return sorted.back();
  if (rank == static_cast<long double>(k)) return sorted[k - 1];
  const long double below = NormalQuantile(k / (m + 1.0L));
  const long double above = NormalQuantile((k + 1) / (m + 1.0L));
  // The weight of the upper order statistic, from the platform's normal
  // quantiles, rounded to double; the interpolation in the extended type.
  const double weight = static_cast<double>((NormalQuantile(alpha) - below) / (above - below));
  const Extended t = sorted[k - 1];
  return Store(t + Extended{weight} * (Extended{sorted[k]} - t));
}

}  // namespace

const char* NameOf(IntervalKind kind) {
  for (const IntervalKindName& named : kIntervalKinds) {
    if (named.kind == kind) return named.name;
  }
  return "";
}

std::optional<IntervalKind> IntervalKindNamed(std::string_view name) {
  for (const IntervalKindName& named : kIntervalKinds) {
    if (name == named.name) return named.kind;
  }
  return std::nullopt;
}

double Quantile(const std::vector<double>& sorted, double q) {
  const Extended position = static_cast<Extended>(sorted.size() - 1) * q;
  const std::size_t below = static_cast<std::size_t>(Floor(position));
  if (below + 1 >= sorted.size()) return sorted.back();
  const Extended fraction = position - below;
  return Store(sorted[below] + fraction * (Extended{sorted[below + 1]} - sorted[below]));
}

Bounds IntervalOf(IntervalKind kind, const std::vector<double>& sorted, double estimate, double acceleration,
                  double level) {
  if (sorted.front() == estimate && sorted.back() == estimate) return {estimate, estimate};
  const double tail = (1 - level) / 2;
  switch (kind) {
    case IntervalKind::Percentile:
      return {Quantile(sorted, tail), Quantile(sorted, 1 - tail)};
    case IntervalKind::Basic:
    case IntervalKind::Centred: {
      // The replicates' deviations from their centre (the estimate, or
      // their mean) taken as the estimate's from the true value.
      Extended centre = estimate;
      if (kind == IntervalKind::Centred) {
        Extended sum = 0;
        for (double value : sorted) sum += value;
        centre = sum / static_cast<Extended>(sorted.size());
      }
      return {Store(estimate + (centre - Quantile(sorted, 1 - tail))),
              Store(estimate + (centre - Quantile(sorted, tail)))};
    }
    case IntervalKind::Bca: {
      std::size_t below = 0;
      while (below < sorted.size() && sorted[below] < estimate) ++below;
      if (below == 0 || below == sorted.size() || !std::isfinite(acceleration)) return {kUndefined, kUndefined};
      const long double bias = NormalQuantile(static_cast<long double>(below) / sorted.size());
      double bounds[2];
      for (int side = 0; side < 2; ++side) {
        const long double z = bias + NormalQuantile(side == 0 ? tail : 1.0L - tail);
        const long double stretch = 1 - acceleration * z;
        if (!(stretch > 0)) return {kUndefined, kUndefined};
        bounds[side] = NormalScaleQuantile(sorted, NormalDistribution(bias + z / stretch));
      }
      return {bounds[0], bounds[1]};
    }
  }
  return {kUndefined, kUndefined};
}

double Acceleration(const std::vector<Influence>& influences) {
  using std::sqrt;
  Extended squares = 0, cubes = 0;
  for (const Influence& influence : influences) {
    const Extended value = influence.value;
    squares += Extended{influence.weight} * value * value;
    cubes += Extended{influence.weight} * value * value * value;
  }
  if (squares == 0) return 0;
  return Store(cubes / (Extended{6} * squares * sqrt(squares)));
}

long double NormalDistribution(long double x) { return std::erfc(-x / std::sqrt(2.0L)) / 2; }

long double NormalQuantile(long double p) {
  if (p > 0.5L) return -NormalQuantile(1 - p);
  if (p == 0.5L) return 0;
  // The root of Φ(x) = p below 0: halving the bracket [-40, 0] (Φ(-40) is
  // below every double) to a width of 1/64, then Newton's steps, which
  // converge from there to the last bit.
  long double low = -40, high = 0;
  while (high - low > 1.0L / 64) {
    const long double middle = (low + high) / 2;
    (NormalDistribution(middle) < p ? low : high) = middle;
  }
  long double x = (low + high) / 2;
  for (int step = 0; step < 50; ++step) {
    const long double density = std::exp(-x * x / 2) / std::sqrt(2 * std::acos(-1.0L));
    const long double next = x - (NormalDistribution(x) - p) / density;
    if (next == x) break;
    x = next;
  }
  return x;
}

}  // namespace vantrel
