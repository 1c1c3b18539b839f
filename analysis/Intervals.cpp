// The kinds of bootstrap interval, evaluated in the extended type and
// stored once each.
#include "analysis/Intervals.h"

#include <cmath>
#include <limits>

#include "analysis/NormalDistribution.h"
#include "base/Arithmetic.h"

namespace vantrel {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The value of sorted order statistics at the level alpha, interpolated on
// the normal quantile scale between the order statistics k and k + 1 where
// (m + 1) alpha lies between them (the end ones beyond them): Davison &
// Hinkley 1997, eq. (5.8).
double NormalScaleQuantile(const std::vector<double>& sorted, Extended alpha) {
  const std::size_t m = sorted.size();
  const Extended places = static_cast<Extended>(m) + 1;
  const Extended rank = places * alpha;
  const std::size_t k = static_cast<std::size_t>(static_cast<double>(Floor(rank)));  // rank >= 0
  if (k == 0) return sorted.front();
  if (k >= m) return sorted.back();
  if (rank == static_cast<Extended>(k)) return sorted[k - 1];
  const Extended below = NormalQuantile(static_cast<Extended>(k) / places);
  const Extended above = NormalQuantile(static_cast<Extended>(k + 1) / places);
  // The weight of the upper order statistic, rounded to double; the
  // interpolation in the extended type.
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
      const Extended bias = NormalQuantile(static_cast<Extended>(below) / static_cast<Extended>(sorted.size()));
      double bounds[2];
      for (int side = 0; side < 2; ++side) {
        const Extended z = bias + NormalQuantile(side == 0 ? Extended{tail} : 1 - Extended{tail});
        const Extended stretch = 1 - acceleration * z;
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

}  // namespace vantrel
