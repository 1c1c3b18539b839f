// The rarefaction curve of a table (base/CurveValues.h). The richness
// products are those of the run, stopped after g factors, so that the
// values at g = n are bit for bit the run's Pb and Pbt.
// docs/rarefaction-curve.md gives the formulas and their sources.
#pragma once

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
RarefactionCurve ComputeRarefactionCurve(const InputTable& table, int32_t from = 1);

}  // namespace vantrel
