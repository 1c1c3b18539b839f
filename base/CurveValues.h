// The values of a rarefaction curve, as plain values: for every subsample
// size g from 1 to n, each population's expected allelic richness, its
// standard error and its private allelic richness, and the pooled richness
// with the mean richness within populations and their relative difference.
// analysis/RarefactionCurve.h computes them from a table; the curve's
// writer reads them. A value that is undefined is absent, never a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// One value of the curve; empty where it is undefined.
using CurveValue = std::optional<double>;
// Values over g, index g from 1 to n, index 0 unused.
using CurveValues = std::vector<CurveValue>;

struct PopulationCurve {
  std::string Name;  // as in the results: the input's name, or the number
  CurveValues Pb;       // expected number of alleles among g genes
  CurveValues SePb;     // its standard error
  CurveValues Private;  // expected number of alleles found in this sample of g only
};

struct RarefactionCurve {
  // The curve covers g = 1 .. LargestSize: n, or the largest sample when n
  // exceeds every sample; 0 when n < 1.
  int32_t LargestSize = 0;
  std::vector<PopulationCurve> Populations;  // index 0 unused
  CurveValues RT;   // pooled sample
  CurveValues RS;   // mean of Pb over the populations
  CurveValues RST;  // (RT - RS) / (RT - 1)
  // One line for each sample that is smaller than n, saying from which g on
  // it has no values, and one when the curve stops before n.
  std::vector<std::string> Warnings;
};

}  // namespace vantrel
