#include "analysis/Bootstrap.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

__extension__ using Wide = unsigned __int128;

// Remainders of the division by a divisor d > 0, exactly, by
// multiplications with the divisor's magic number (2^128 - 1) / d + 1
// instead of a division: Lemire, Kaser & Kurz 2019, "Faster remainder by
// direct computation", Softw. Pract. Exper. 49:953-970 (the 64-bit form).
struct Divisor {
  explicit Divisor(uint64_t divisor) : value(divisor), magic(~Wide{0} / divisor + 1) {}
  Divisor(uint64_t divisor, const uint64_t (&halves)[2])
      : value(divisor), magic(static_cast<Wide>(halves[1]) << 64 | halves[0]) {}
  uint64_t Remainder(uint64_t dividend) const {
    const Wide fraction = magic * dividend;
    const Wide low = static_cast<Wide>(static_cast<uint64_t>(fraction)) * value;
    const Wide high = static_cast<Wide>(static_cast<uint64_t>(fraction >> 64)) * value;
    return static_cast<uint64_t>((high + (low >> 64)) >> 64);
  }
  uint64_t value;
  Wide magic;
};

// A whole number below the divisor without bias: values of the generator
// below skip = 2^64 mod the divisor are redrawn, so every remainder is
// equally likely.
uint64_t DrawBelow(MersenneTwister64& generator, const Divisor& bound, uint64_t skip) {
  for (;;) {
    const uint64_t value = generator();
    if (value >= skip) return bound.Remainder(value);
  }
}

// The genes of all the draw tables of one table at most (4 bytes a gene):
// populations beyond it draw by a search.
constexpr uint64_t kDrawTableGenes = uint64_t{1} << 25;

// The products kept between replicates: one set for each replicate that runs
// at a time, taken from the shelf for a replicate and put back after it.
class KeptShelf {
 public:
  // Products kept at most in all the sets together.
  static constexpr int64_t kBudget = int64_t{1} << 23;

  std::unique_ptr<KeptProducts> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return std::make_unique<KeptProducts>(kBudget / std::max(1, WorkerThreads()));
    std::unique_ptr<KeptProducts> kept = std::move(free_.back());
    free_.pop_back();
    return kept;
  }
  void PutBack(std::unique_ptr<KeptProducts> kept) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(kept));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<KeptProducts>> free_;
};

// Refuses at once a bootstrap whose values cannot be kept: every statistic's
// value in every replicate is kept (twice: by replicate, then by statistic
// for its interval), beside the draw tables, the products kept between
// replicates at their largest, and one replicate's table and run at a time
// on each worker.
void EnsureBootstrapFits(const InputTable& table, int32_t drawnAlleles, const BootstrapOptions& options,
                         int64_t keptProducts) {
  const auto statistics = static_cast<double>(kPopulationStatistics.size());
  const auto totals = static_cast<double>(kTotalStatistics.size());
  const double values = (table.NbPop * statistics + totals) * options.replicates * 8 * 2;
  const double shared = static_cast<double>(kDrawTableGenes) * 4 + static_cast<double>(keptProducts) * 8;
  const double replicate =
      (drawnAlleles + 1.0) * (table.NbPop + 1.0) * 8 + RunNeed(drawnAlleles, table.NbPop, 1, Engine::Fast);
  EnsureMemoryFor(values + shared + replicate * WorkerThreads(), drawnAlleles, table.NbPop,
                  std::to_string(options.replicates) + " bootstrap replicates");
}

// The replicates make and free the same work arrays again and again: the
// memory freed is kept in the process for the next instead of going back to
// the system each time, which costs a page fault for each page of each
// replicate (a fifth of a replicate's time on a table of 50 x 225). Arrays
// of 32 MiB and more still come from and go back to the system at once.
void KeepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

// The spread of the values that one statistic took over the replicates
// (sorted), and its interval.
BootstrapInterval Spread(const std::vector<double>& values, double estimate, double acceleration,
                         const BootstrapOptions& options) {
  if (values.empty()) return {kUndefined, kUndefined, kUndefined, false};
  Extended sum = 0;
  for (double value : values) sum += value;
  const Extended mean = sum / static_cast<Extended>(values.size());
  Extended squares = 0;
  for (double value : values) squares += (value - mean) * (value - mean);
  const double se = values.size() < 2
                        ? kUndefined
                        : Store(SquareRoot(squares / static_cast<Extended>(values.size() - 1)));
  const Bounds bounds = IntervalOf(options.interval, values, estimate, acceleration, options.level);
  return {se, bounds.lo, bounds.hi, bounds.lo <= estimate && estimate <= bounds.hi};
}

// Every statistic of a run: the totals, then each population's.
std::vector<double> StatisticsOf(const Results& results) {
  std::vector<double> values;
  values.reserve(kTotalStatistics.size() + kPopulationStatistics.size() * static_cast<std::size_t>(results.NbPop));
  for (const TotalStatistic& statistic : kTotalStatistics) values.push_back(statistic.of(results));
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    for (const PopulationStatistic& statistic : kPopulationStatistics) values.push_back(statistic.of(results, p));
  }
  return values;
}

// The BCa acceleration of every statistic (as StatisticsOf), from the
// empirical influence of each gene (the positive jackknife): the table with
// one more gene of allele a in population p gives the statistic θ(p, a),
// and every gene of a in p the influence (N_p + 1)(θ(p, a) - θ), centred
// within p; the sum over the strata takes each divided by N_p (Davison &
// Hinkley 1997, sections 2.7.3 and 3.7). NaN for every statistic when one
// of these runs fails.
std::vector<double> Accelerations(const InputTable& table, const std::vector<double>& estimate) {
  const std::size_t statistics = estimate.size();
  // [p - 1][allele present in p]: the statistics with one more gene.
  std::vector<std::vector<std::vector<double>>> added(static_cast<std::size_t>(table.NbPop));
  std::atomic<bool> failed{false};
  ParallelFor(1, int64_t{table.NbPop} + 1, 1, [&](int64_t begin, int64_t end) {
    for (int64_t p = begin; p < end; ++p) {
      KeptProducts kept;
      InputTable more = table;
      for (int32_t a = 1; a <= table.NbAll && !failed; ++a) {
        if (table.Counts[a][p] == 0) continue;
        more.Counts[a][p] += 1;
        try {
          InputTable run = more;
          added[static_cast<std::size_t>(p) - 1].push_back(StatisticsOf(RunAnalysis(std::move(run), kept)));
        } catch (const EOutOfMemory&) {
          throw;
        } catch (const Exception&) {
          failed = true;
        }
        more.Counts[a][p] -= 1;
      }
    }
  });
  std::vector<double> accelerations(statistics, kUndefined);
  if (failed) return accelerations;
  for (std::size_t s = 0; s < statistics; ++s) {
    std::vector<Influence> influences;
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      const std::vector<std::vector<double>>& values = added[static_cast<std::size_t>(p) - 1];
      Extended genes = 0, sum = 0;
      std::size_t i = 0;
      for (int32_t a = 1; a <= table.NbAll; ++a) {
        if (table.Counts[a][p] == 0) continue;
        genes += table.Counts[a][p];
        sum += table.Counts[a][p] * (Extended{values[i++][s]} - estimate[s]);
      }
      const Extended mean = sum / genes;
      i = 0;
      for (int32_t a = 1; a <= table.NbAll; ++a) {
        if (table.Counts[a][p] == 0) continue;
        const Extended influence = (genes + 1) * ((Extended{values[i++][s]} - estimate[s]) - mean);
        influences.push_back({Store(influence / genes), table.Counts[a][p]});
      }
    }
    accelerations[s] = Acceleration(influences);
  }
  return accelerations;
}

// The kind of a failed replicate, as its count is reported.
std::string FailureKind(const std::exception& failure) {
  if (dynamic_cast<const EOutOfRange*>(&failure)) {
    return std::string("out of range (") + failure.what() + ")";
  }
  return failure.what();
}

}  // namespace

MersenneTwister64 ReplicateGenerator(uint64_t seed, int32_t replicate) {
  std::seed_seq words{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                      static_cast<uint32_t>(replicate)};
  return MersenneTwister64(words);
}

uint64_t UniformBelow(MersenneTwister64& generator, uint64_t bound) {
  const Divisor divisor(bound);
  return DrawBelow(generator, divisor, divisor.Remainder(0 - bound));
}

Resampler::Resampler(const InputTable& table) : table_(table) {
  EnsureResamplable(table);
  uint64_t tabled = 0;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    Population& population = populations_.emplace_back();
    population.upTo.resize(static_cast<std::size_t>(table.NbAll) + 1);
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      population.genes += static_cast<uint64_t>(table.Counts[a][p]);
      population.upTo[a] = population.genes;
    }
    if (population.genes == 0) continue;
    population.skip = (0 - population.genes) % population.genes;
    const Divisor divisor(population.genes);
    population.magic[0] = static_cast<uint64_t>(divisor.magic);
    population.magic[1] = static_cast<uint64_t>(divisor.magic >> 64);
    if (population.genes > kDrawTableGenes - tabled) continue;
    tabled += population.genes;
    population.alleleOf.reserve(population.genes);
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      population.alleleOf.resize(population.upTo[a], a);
    }
  }
}

InputTable Resampler::Draw(MersenneTwister64& generator) const {
  InputTable drawn;
  drawn.NbAll = table_.NbAll;
  drawn.NbPop = table_.NbPop;
  drawn.RarefactionSize = table_.RarefactionSize;
  drawn.PopulationNames = table_.PopulationNames;
  drawn.AlleleNames = table_.AlleleNames;
  drawn.PopulationLines = table_.PopulationLines;
  drawn.Counts = Rtens4(table_.Counts.Rows(), table_.Counts.Cols());
  // Each population's draws counted in a row of its own first, then stored
  // in its column of the table.
  std::vector<double> counts(static_cast<std::size_t>(table_.NbAll) + 1);
  for (int32_t p = 1; p <= table_.NbPop; ++p) {
    const Population& population = populations_[static_cast<std::size_t>(p) - 1];
    const Divisor divisor(population.genes, population.magic);
    const uint64_t genes = population.genes, skip = population.skip;
    std::fill(counts.begin(), counts.end(), 0.0);
    if (population.alleleOf.empty()) {
      for (uint64_t gene = 0; gene < genes; ++gene) {
        const uint64_t chosen = DrawBelow(generator, divisor, skip);
        counts[static_cast<std::size_t>(
            std::upper_bound(population.upTo.begin() + 1, population.upTo.end(), chosen) - population.upTo.begin())] += 1;
      }
    } else {
      const int32_t* alleleOf = population.alleleOf.data();
      for (uint64_t gene = 0; gene < genes; ++gene) counts[alleleOf[DrawBelow(generator, divisor, skip)]] += 1;
    }
    for (int32_t a = 1; a <= table_.NbAll; ++a) drawn.Counts[a][p] = counts[a];
  }
  return drawn;
}

BootstrapSummary Bootstrap(const InputTable& table, const Results& estimate, const BootstrapOptions& options,
                           const BootstrapProgress& progress) {
  return std::move(BootstrapEveryKind(table, estimate, options, {options.interval}, progress).front());
}

std::vector<BootstrapSummary> BootstrapEveryKind(const InputTable& table, const Results& estimate,
                                                 const BootstrapOptions& options,
                                                 const std::vector<IntervalKind>& kinds,
                                                 const BootstrapProgress& progress) {
  const Resampler resampler(table);
  std::optional<EstimatedResampler> estimated;
  if (options.resample == Resampling::Estimated) estimated.emplace(table);
  EnsureBootstrapFits(table, estimated ? estimated->Alleles() : table.NbAll, options, KeptShelf::kBudget);
  KeepFreedMemory();
  const std::vector<double> estimates = StatisticsOf(estimate);
  const std::vector<double> accelerations = std::find(kinds.begin(), kinds.end(), IntervalKind::Bca) != kinds.end()
                                                ? Accelerations(table, estimates)
                                                : std::vector<double>(estimates.size(), kUndefined);
  // Each replicate's values (as StatisticsOf), or the kind of its failure.
  struct Replicate {
    std::vector<double> values;
    std::string failure;
  };
  std::vector<Replicate> replicates(static_cast<std::size_t>(std::max(options.replicates, 0)));
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int32_t> done{0};
  KeptShelf shelf;
  ParallelFor(0, options.replicates, 1, [&](int64_t begin, int64_t end) {
    std::unique_ptr<KeptProducts> kept = shelf.Take();
    for (int64_t r = begin; r < end; ++r) {
      MersenneTwister64 generator = ReplicateGenerator(options.seed, static_cast<int32_t>(r + 1));
      Replicate& replicate = replicates[static_cast<std::size_t>(r)];
      try {
        // Every value first, so that a failure leaves no part of a replicate.
        replicate.values = StatisticsOf(
            RunAnalysis(estimated ? estimated->Draw(generator) : resampler.Draw(generator), *kept));
      } catch (const EOutOfMemory&) {
        throw;
      } catch (const Exception& failure) {
        replicate.failure = FailureKind(failure);
      }
      const int32_t finished = ++done;
      if (progress && std::this_thread::get_id() == caller) progress(finished);
    }
    shelf.PutBack(std::move(kept));
  });
  if (progress) progress(options.replicates);
  // [statistic][replicate that succeeded], in the replicates' order
  std::vector<std::vector<double>> columns(estimates.size());
  BootstrapSummary common;
  for (const Replicate& replicate : replicates) {
    if (replicate.values.empty()) {
      ++common.failed;
      ++common.failures[replicate.failure];
      continue;
    }
    for (std::size_t s = 0; s < columns.size(); ++s) columns[s].push_back(replicate.values[s]);
  }
  for (std::vector<double>& column : columns) std::sort(column.begin(), column.end());
  std::vector<BootstrapSummary> summaries;
  for (const IntervalKind kind : kinds) {
    BootstrapSummary& summary = summaries.emplace_back(common);
    summary.options = options;
    summary.options.interval = kind;
    std::vector<BootstrapInterval> intervals;
    for (std::size_t s = 0; s < columns.size(); ++s) {
      intervals.push_back(Spread(columns[s], estimates[s], accelerations[s], summary.options));
    }
    auto interval = intervals.begin();
    summary.totals.assign(interval, interval + kTotalStatistics.size());
    interval += kTotalStatistics.size();
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      summary.populations.emplace_back(interval, interval + kPopulationStatistics.size());
      interval += kPopulationStatistics.size();
    }
  }
  return summaries;
}

}  // namespace vantrel
