// The rarefaction curve of a table: for every subsample size g from 1 to the
// rarefaction size n, each population's expected allelic richness, its
// standard error and its private allelic richness, and the pooled richness
// with the mean richness within populations and their relative difference.
// The richness products are those of the run, stopped after g factors, so
// that the values at g = n are bit for bit the run's Pb and Pbt. A value that
// is undefined (a sample smaller than g, a difference over zero) is absent,
// never a number. docs/rarefaction-curve.md gives the formulas and their
// sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Table.h"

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
  int32_t LargestSize = 0;  // n: the curve covers g = 1 .. n (none when n < 1)
  std::vector<PopulationCurve> Populations;  // index 0 unused
  CurveValues RT;   // pooled sample
  CurveValues RS;   // mean of Pb over the populations
  CurveValues RST;  // (RT - RS) / (RT - 1)
  // One line for each sample that is smaller than n, saying from which g on
  // it has no values.
  std::vector<std::string> Warnings;
};

// The curve of a table. Where a population holds fewer than g genes its
// values at g are empty, and so are RS, RST and every private richness at
// g (they compare all populations at the same g); where the pooled sample
// holds fewer than g genes RT and RST are empty. RST is empty at g = 1,
// where RT is 1 in exact arithmetic, and wherever the computed RT is 1.
// Raises what the run raises on the sample sizes ("Tot", integer overflow),
// EOutOfMemory for sizes beyond the machine, and a floating-point failure
// where a value overflows (only with absurd counts).
RarefactionCurve ComputeRarefactionCurve(const InputTable& table);

}  // namespace vantrel
