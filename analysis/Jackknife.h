// The jackknife over populations for the total statistics of a run (hS, hT,
// Gst, RS, RT, RST): for each population p, the value a whole run gives on
// the table without p, then the jackknife standard error and bias. The
// values come from what the run already holds, without P further runs:
// - hS without p is HsWithout[p], the very sum a run on the reduced table
//   forms; RS without p is the mean of the other populations' Pb, in the
//   same order; so both are bit-identical to such a run;
// - RT without p is the pooled rarefaction of the reduced table's whole
//   numbers (each allele total less the population's rounded counts), done
//   exactly as the pooled stage does it, and RST follows: bit-identical too;
// - hT without p is HtWithout[p], the mean over pairs of populations that a
//   run on the reduced table computes by another, equal formula: equal to
//   within rounding (a few units in the last place), and Gst follows.
// A run on a reduced table may stop in a stage that does not touch these
// totals (the contributions of its own populations); the totals are given
// all the same. The populations go to the pool's threads in blocks, and a
// reduced table's pooled products are formed side by side: no value, and
// no failure raised (the lowest population's), depends on the number of
// threads. Formulas and sources: docs/intervals.md.
#pragma once

#include <array>
#include <vector>

#include "analysis/Results.h"
#include "base/Table.h"

namespace vantrel {

struct JackknifeStatistic {
  const char* name;  // "hS", "hT", "Gst", "RS", "RT", "RST"
  double value;      // the statistic of the whole table
  std::vector<double> without;  // [p - 1]: the statistic of the table without p
  double se;         // sqrt((P - 1) / P * sum over p of (without[p] - mean)^2)
  double bias;       // (P - 1) * (mean - value)
};

using JackknifeTotals = std::array<JackknifeStatistic, 6>;

// The jackknife of the totals of `results`, the run of `table`. Raises
// EArgument when the table has fewer than four populations (a reduced
// table must keep three), and Exception naming the population when a
// reduced table's pooled richness is exactly 1 (its RST is undefined).
JackknifeTotals Jackknife(const InputTable& table, const Results& results);

// The standard error and bias of one statistic from its leave-one-out
// values, evaluated in extended precision and stored once each.
void SummariseJackknife(JackknifeStatistic& statistic);

}  // namespace vantrel
