// Bootstrap intervals for every statistic of the machine-readable outputs
// (analysis/Statistics.h). Each replicate draws, for every population, as
// many genes as its sample holds, one at a time with replacement from its
// own counts (so sample sizes are kept), or from its estimated population
// (analysis/EstimatedPopulation.h) when asked, and analyses the drawn table
// as a whole run. Replicate r draws from its own generator, the numbers of
// std::mt19937_64 seeded through std::seed_seq with the seed and r
// (analysis/MersenneTwister.h), and a gene is chosen by
// an unbiased draw written out here (no library distribution, whose
// algorithm the standard leaves open): the same seed gives the same
// replicates on any machine and with any number of threads. Replicates run
// side by side on the worker threads, each a run of its own; what they
// share (the draw tables, the rarefaction products of the sample sizes,
// which never change) is made once. A replicate whose run fails is counted
// by kind and left out. Formulas: docs/intervals.md.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/EstimatedPopulation.h"
#include "analysis/Intervals.h"
#include "analysis/MersenneTwister.h"
#include "analysis/Results.h"
#include "analysis/Statistics.h"
#include "base/Table.h"

namespace vantrel {

struct BootstrapOptions {
  int32_t replicates = 1000;
  uint64_t seed = 1;
  double level = 0.95;  // of the intervals
  IntervalKind interval = IntervalKind::Centred;  // the kind that held its level best (docs/intervals.md)
  Resampling resample = Resampling::Observed;
};

// The spread of one statistic over the replicates that succeeded: the
// standard deviation (divisor m - 1) and the interval of the kind asked for,
// and whether the estimate of the whole table lies inside that interval.
// NaN where there are too few values (no value at all; one value for the
// deviation) or the kind gives no interval (then the estimate is not
// inside).
struct BootstrapInterval {
  double se, lo, hi;
  bool inside;
};

struct BootstrapSummary {
  BootstrapOptions options;
  int32_t failed = 0;  // the intervals are from options.replicates - failed replicates
  std::map<std::string, int32_t> failures;  // kind of failure -> replicates
  std::vector<BootstrapInterval> totals;    // as kTotalStatistics
  std::vector<std::vector<BootstrapInterval>> populations;  // [p - 1], as kPopulationStatistics
};

// Called on the calling thread, with the number of replicates done, as
// replicates end and once all are done; it may raise EInterrupted to stop.
using BootstrapProgress = std::function<void(int32_t done)>;

// The bootstrap of `table`, whose run gave `estimate`. BCa intervals take
// their acceleration from one more run for each allele present in each
// population, the table with one gene of it added (docs/intervals.md).
// Raises EArgument when a count is not a whole number of 0 or more, and
// EOutOfMemory at once, before any replicate, when the replicates' values
// would not fit in the machine's memory.
BootstrapSummary Bootstrap(const InputTable& table, const Results& estimate, const BootstrapOptions& options,
                           const BootstrapProgress& progress = {});
// The same replicates summarised with each of these kinds of interval in
// turn (options.interval aside), for a comparison of the kinds.
std::vector<BootstrapSummary> BootstrapEveryKind(const InputTable& table, const Results& estimate,
                                                 const BootstrapOptions& options,
                                                 const std::vector<IntervalKind>& kinds,
                                                 const BootstrapProgress& progress = {});

// The pieces, exposed for tests. The generator of replicate r; a whole
// number below bound (> 0) without bias.
MersenneTwister64 ReplicateGenerator(uint64_t seed, int32_t replicate);
uint64_t UniformBelow(MersenneTwister64& generator, uint64_t bound);

// The drawn tables of one table. For each population, its genes in allele
// order: gene u (0 <= u < N) carries the allele whose cumulative count first
// exceeds u, looked up in a table built once (a search where the sample is
// too large for one). Raises EArgument when a count is not a whole number
// of 0 or more.
class Resampler {
 public:
  explicit Resampler(const InputTable& table);
  // The table of one replicate, drawn with the generator.
  InputTable Draw(MersenneTwister64& generator) const;

 private:
  struct Population {
    uint64_t genes = 0, skip = 0;      // skip: 2^64 mod genes
    uint64_t magic[2] = {};            // genes' magic number for remainders (low, high)
    std::vector<int32_t> alleleOf;     // [gene], when built
    std::vector<uint64_t> upTo;        // [a]: genes of alleles 1 .. a
  };
  const InputTable& table_;
  std::vector<Population> populations_;  // [p - 1]
};

}  // namespace vantrel
