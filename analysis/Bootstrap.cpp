#include "analysis/Bootstrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/AnalysisData.h"
#include "analysis/Parallel.h"
#include "base/Arithmetic.h"
#include "base/Errors.h"
#include "base/MemoryGuard.h"
#include "base/OutputText.h"

namespace vantrel {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// Every count must be a whole number of 0 or more, within 64 bits.
void EnsureResamplable(const InputTable& table) {
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      const double count = table.Counts[a][p];
      if (!(count >= 0) || count != std::floor(count) || count > 0x1p53) {
        throw EArgument("The bootstrap resamples genes, so it needs whole counts of 0 or more: "
                        "population " + ShownNameOrNumber(table.PopulationNames, p) + ", allele " +
                        ShownNameOrNumber(table.AlleleNames, a) + " holds " +
                        (std::isfinite(count) ? ShortestText(count) : std::to_string(count)));
      }
    }
  }
}

// Refuses at once a bootstrap whose values cannot be kept: every statistic's
// value in every replicate is kept for its percentiles, beside one
// replicate's table and run at a time on each worker.
void EnsureBootstrapFits(const InputTable& table, const BootstrapOptions& options) {
  const long double values =
      (static_cast<long double>(table.NbPop) * kPopulationStatistics.size() + kTotalStatistics.size()) *
      options.replicates * sizeof(double);
  const long double replicate = (table.NbAll + 1.0L) * (table.NbPop + 1.0L) * sizeof(double) +
                                RunNeed(table.NbAll, table.NbPop, 1, Engine::Fast);
  EnsureMemoryFor(values + replicate * WorkerThreads(), table.NbAll, table.NbPop,
                  std::to_string(options.replicates) + " bootstrap replicates");
}

// The spread of the values that one statistic took over the replicates.
BootstrapInterval Spread(std::vector<double> values, double level) {
  if (values.empty()) return {kUndefined, kUndefined, kUndefined};
  std::sort(values.begin(), values.end());
  Extended sum = 0;
  for (double value : values) sum += value;
  const Extended mean = sum / static_cast<Extended>(values.size());
  Extended squares = 0;
  for (double value : values) squares += (value - mean) * (value - mean);
  const double se = values.size() < 2
                        ? kUndefined
                        : Store(SquareRoot(squares / static_cast<Extended>(values.size() - 1)));
  const double tail = (1 - level) / 2;
  return {se, Quantile(values, tail), Quantile(values, 1 - tail)};
}

// The kind of a failed replicate, as its count is reported.
std::string FailureKind(const std::exception& failure) {
  if (dynamic_cast<const EOutOfRange*>(&failure)) {
    return std::string("out of range (") + failure.what() + ")";
  }
  return failure.what();
}

}  // namespace

std::mt19937_64 ReplicateGenerator(uint64_t seed, int32_t replicate) {
  std::seed_seq words{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                      static_cast<uint32_t>(replicate)};
  return std::mt19937_64(words);
}

uint64_t UniformBelow(std::mt19937_64& generator, uint64_t bound) {
  // Values below 2^64 mod bound are redrawn, so every remainder is equally
  // likely.
  const uint64_t skip = (0 - bound) % bound;
  for (;;) {
    const uint64_t value = generator();
    if (value >= skip) return value % bound;
  }
}

InputTable ResampleTable(const InputTable& table, std::mt19937_64& generator) {
  InputTable drawn = table;
  std::vector<uint64_t> upTo(static_cast<std::size_t>(table.NbAll) + 1);
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    uint64_t genes = 0;
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      genes += static_cast<uint64_t>(table.Counts[a][p]);
      upTo[a] = genes;  // genes of alleles 1 .. a
      drawn.Counts[a][p] = 0;
    }
    for (uint64_t gene = 0; gene < genes; ++gene) {
      const uint64_t chosen = UniformBelow(generator, genes);
      const auto allele = std::upper_bound(upTo.begin() + 1, upTo.end(), chosen) - upTo.begin();
      drawn.Counts[allele][p] += 1;
    }
  }
  return drawn;
}

double Quantile(const std::vector<double>& sorted, double q) {
  const Extended position = static_cast<Extended>(sorted.size() - 1) * q;
  const std::size_t below = static_cast<std::size_t>(Floor(position));
  if (below + 1 >= sorted.size()) return sorted.back();
  const Extended fraction = position - below;
  return Store(sorted[below] + fraction * (Extended{sorted[below + 1]} - sorted[below]));
}

BootstrapSummary Bootstrap(const InputTable& table, const BootstrapOptions& options,
                           const BootstrapProgress& progress) {
  EnsureResamplable(table);
  EnsureBootstrapFits(table, options);
  const std::size_t populations = static_cast<std::size_t>(table.NbPop);
  // [statistic][replicate that succeeded]
  std::vector<std::vector<double>> totals(kTotalStatistics.size());
  std::vector<std::vector<std::vector<double>>> perPopulation(
      populations, std::vector<std::vector<double>>(kPopulationStatistics.size()));
  BootstrapSummary summary;
  summary.options = options;
  for (int32_t replicate = 1; replicate <= options.replicates; ++replicate) {
    std::mt19937_64 generator = ReplicateGenerator(options.seed, replicate);
    try {
      const Results results = RunAnalysis(ResampleTable(table, generator));
      // Every value first, so that a failure leaves no part of a replicate.
      std::vector<double> values;
      for (const TotalStatistic& statistic : kTotalStatistics) values.push_back(statistic.of(results));
      for (int32_t p = 1; p <= table.NbPop; ++p) {
        for (const PopulationStatistic& statistic : kPopulationStatistics) {
          values.push_back(statistic.of(results, p));
        }
      }
      auto value = values.begin();
      for (auto& column : totals) column.push_back(*value++);
      for (auto& population : perPopulation) {
        for (auto& column : population) column.push_back(*value++);
      }
    } catch (const EOutOfMemory&) {
      throw;
    } catch (const Exception& failure) {
      ++summary.failed;
      ++summary.failures[FailureKind(failure)];
    }
    if (progress) progress(replicate);
  }
  for (auto& column : totals) summary.totals.push_back(Spread(std::move(column), options.level));
  for (auto& population : perPopulation) {
    summary.populations.emplace_back();
    for (auto& column : population) {
      summary.populations.back().push_back(Spread(std::move(column), options.level));
    }
  }
  return summary;
}

}  // namespace vantrel
