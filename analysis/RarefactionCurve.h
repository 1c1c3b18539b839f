// The rarefaction curve of a table (base/CurveValues.h). The richness
// products are those of the run, stopped after g factors, so that the
// values at g = n are bit for bit the run's Pb and Pbt.
// docs/rarefaction-curve.md gives the formulas and their sources.
#pragma once

#include <functional>
#include <vector>

#include "analysis/Results.h"
#include "base/CurveValues.h"
#include "base/Table.h"

namespace vantrel {

// The curve of a table. Where a population holds fewer than g genes its
// values at g are empty, and so are RS, RST and every private richness at
// g (they compare all populations at the same g); where the pooled sample
// holds fewer than g genes RT and RST are empty. RST is empty at g = 1,
// where RT is 1 in exact arithmetic, and wherever the computed RT is 1.
// Raises what the run raises on the sample sizes ("Tot", integer overflow),
// EOutOfMemory for sizes beyond the machine, and a floating-point failure
// where a value overflows (only with absurd counts).
//
// With `from` above 1 only the values for g = from .. n are computed, the
// others stay empty: from = n gives the values at n for a small part of the
// cost of the whole curve (the products still run through every g).
//
// `run`, when given, is the run's results of the same table: the curve
// takes the sample sizes (N, Tot, AlleleTotal) from them instead of
// forming them again from a copy of the counts.
RarefactionCurve ComputeRarefactionCurve(const InputTable& table, int32_t from = 1, const Results* run = nullptr);

// The curve of a table carried on beyond n, to `further`, and the curve to
// n read from it: the values of ComputeRarefactionCurve(table, from) bit for
// bit, each with its own warnings (those of a curve to `further` for the
// carried one), for the cost of the longer curve alone. The products and
// sums at every g are the same whatever the end, so the part up to n of the
// longer curve is the curve to n. A failure is the one that the longer
// curve meets first, which may lie beyond n.
//
// With `beyond`, the carried curve holds only what a figure reads of it:
// Pb, RT, RS and RST at every g; the standard errors and the private
// richness from `from` to n (to 1 when n < 1), and a sample that ends
// before `from` keeps its standard error at its end, so that whether a
// curve has any stays as it was; beyond n, the standard errors at every g
// of the populations that `beyond` names, told the carried curve thus far
// and n. Every value it holds is the whole carried curve's, bit for bit.
struct CarriedCurve {
  RarefactionCurve curve;    // to n, values from `from` on
  RarefactionCurve carried;  // to `further` (at least n), every value or those above
};
using ErrorsBeyondN = std::function<std::vector<int32_t>(const RarefactionCurve& carried, int32_t n)>;
CarriedCurve ComputeCarriedCurve(const InputTable& table, int32_t further, int32_t from = 1,
                                 const ErrorsBeyondN& beyond = {}, const Results* run = nullptr);

}  // namespace vantrel
