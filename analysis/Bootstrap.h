// Bootstrap intervals for every statistic of the machine-readable outputs
// (analysis/Statistics.h). Each replicate draws, for every population, as
// many genes as its sample holds, one at a time with replacement from its
// own counts (so sample sizes are kept), and analyses the drawn table as a
// whole run. Replicate r draws from its own generator, std::mt19937_64
// seeded through std::seed_seq with the seed and r, and a gene is chosen by
// an unbiased draw written out here (no library distribution, whose
// algorithm the standard leaves open): the same seed gives the same
// replicates on any machine and with any number of threads. A replicate
// whose run fails is counted by kind and left out. Formulas: docs/intervals.md.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/Statistics.h"
#include "base/Table.h"

namespace vantrel {

struct BootstrapOptions {
  int32_t replicates = 1000;
  uint64_t seed = 1;
  double level = 0.95;  // of the percentile interval
};

// The spread of one statistic over the replicates that succeeded: the
// standard deviation (divisor m - 1) and the percentile interval. NaN where
// there are too few values (no value at all; one value for the deviation).
struct BootstrapInterval {
  double se, lo, hi;
};

struct BootstrapSummary {
  BootstrapOptions options;
  int32_t failed = 0;
  std::map<std::string, int32_t> failures;  // kind of failure -> replicates
  std::vector<BootstrapInterval> totals;    // as kTotalStatistics
  std::vector<std::vector<BootstrapInterval>> populations;  // [p - 1], as kPopulationStatistics
};

// Called after each replicate with the number done; it may raise
// EInterrupted to stop.
using BootstrapProgress = std::function<void(int32_t done)>;

// Raises EArgument when a count is not a whole number of 0 or more, and
// EOutOfMemory at once, before any replicate, when the replicates' values
// would not fit in the machine's memory.
BootstrapSummary Bootstrap(const InputTable& table, const BootstrapOptions& options,
                           const BootstrapProgress& progress = {});

// The pieces, exposed for tests. The generator of replicate r; a whole
// number below bound (> 0) without bias; the table of replicate r; the
// quantile q of sorted values, linear between order statistics (the
// value at position (m - 1) q, counted from 0).
std::mt19937_64 ReplicateGenerator(uint64_t seed, int32_t replicate);
uint64_t UniformBelow(std::mt19937_64& generator, uint64_t bound);
InputTable ResampleTable(const InputTable& table, std::mt19937_64& generator);
double Quantile(const std::vector<double>& sorted, double q);

}  // namespace vantrel
