// Bootstrap intervals of one statistic from the values it took over the
// replicates: the percentile interval, the basic interval, the centred
// interval (the basic interval about the replicates' mean) and the
// bias-corrected and accelerated (BCa) interval (with the normal
// distribution of NormalDistribution.h). Formulas and sources:
// docs/intervals.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

enum class IntervalKind { Percentile, Basic, Centred, Bca };

struct IntervalKindName {
  IntervalKind kind;
  const char* name;  // as options and files give it
};
inline constexpr std::array<IntervalKindName, 4> kIntervalKinds{{{IntervalKind::Percentile, "percentile"},
                                                                  {IntervalKind::Basic, "basic"},
                                                                  {IntervalKind::Centred, "centred"},
                                                                  {IntervalKind::Bca, "bca"}}};

const char* NameOf(IntervalKind kind);
// The kind of that name, or none.
std::optional<IntervalKind> IntervalKindNamed(std::string_view name);

struct Bounds {
  double lo, hi;
};

// The quantile q of sorted values, linear between order statistics (the
// value at position (m - 1) q, counted from 0).
double Quantile(const std::vector<double>& sorted, double q);

// The interval of this kind and level from the replicates' values (sorted,
// at least one), the estimate of the whole table and, for BCa, the
// acceleration. Where every value is the estimate the interval is that
// value; NaN bounds where the kind has none (BCa when the estimate lies
// beyond every replicate's value, or the acceleration is undefined).
Bounds IntervalOf(IntervalKind kind, const std::vector<double>& sorted, double estimate, double acceleration,
                  double level);

// The BCa acceleration from influence values, each standing for `weight`
// equal ones: sum of w l^3 / (6 (sum of w l^2)^(3/2)); 0 when every value
// is 0.
struct Influence {
  double value, weight;
};
double Acceleration(const std::vector<Influence>& influences);

}  // namespace vantrel
