// Bootstrap intervals: reproducible from the seed whatever the number of
// threads, the drawn tables keep their sample sizes, failed replicates are
// counted by kind, the estimate is told inside or outside its interval, and
// tables that cannot be resampled are refused.
#include "analysis/Bootstrap.h"

#include <bit>
#include <cmath>
#include <random>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
#include "analysis/Parallel.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::TableData;

// The bootstrap of a table whose run gives the estimate.
BootstrapSummary BootstrapOf(const InputTable& table, const BootstrapOptions& options) {
  return Bootstrap(table, RunAnalysis(table), options);
}

// Every number of a summary, as bits, in one list.
std::vector<uint64_t> Bits(const BootstrapSummary& summary) {
  std::vector<uint64_t> bits{static_cast<uint64_t>(summary.failed)};
  auto add = [&](const BootstrapInterval& interval) {
    for (double value : {interval.se, interval.lo, interval.hi}) {
      bits.push_back(std::bit_cast<uint64_t>(value));
    }
    bits.push_back(interval.inside);
  };
  for (const auto& interval : summary.totals) add(interval);
  for (const auto& population : summary.populations) {
    for (const auto& interval : population) add(interval);
  }
  return bits;
}

const InputTable kFourPopulations =
    TableData({{5, 0, 3, 9}, {2, 7, 1, 0}, {0, 4, 4, 2}, {3, 1, 0, 6}, {1, 1, 2, 1}}, 4);

TEST(Bootstrap, TheSeedDecidesEverythingWhateverTheThreads) {
  for (const IntervalKindName& kind : kIntervalKinds) {
    const BootstrapOptions options{40, 20261216, 0.95, kind.kind};
    SetWorkerThreads(1);
    const std::vector<uint64_t> one = Bits(BootstrapOf(kFourPopulations, options));
    for (int threads : {2, 3, 4}) {
      SetWorkerThreads(threads);
      EXPECT_EQ(one, Bits(BootstrapOf(kFourPopulations, options))) << kind.name << ", " << threads << " threads";
    }
    SetWorkerThreads(0);
    EXPECT_NE(one, Bits(BootstrapOf(kFourPopulations, {40, 20261217, 0.95, kind.kind}))) << kind.name;
  }
}

TEST(Bootstrap, TheSameSeedGivesTheSameNumbersOnEveryMachine) {
  // The generator's seeding and the draw are fixed here, so these values,
  // recorded once, hold for any build of this version: a change to either
  // would change every user's intervals.
  EXPECT_EQ(912968294524876079u, ReplicateGenerator(42, 1)());
  const BootstrapSummary summary = BootstrapOf(kFourPopulations, {40, 20261216, 0.95, IntervalKind::Percentile});
  EXPECT_EQ(0.048716194739726347, summary.totals[5].se);  // hS
  EXPECT_EQ(0.57359834201745974, summary.totals[5].lo);
  EXPECT_EQ(0.73665604003839302, summary.totals[5].hi);
}

TEST(Bootstrap, TellsWhetherTheEstimateLiesInsideItsInterval) {
  // Each allele once or twice in each population: a resample loses some, so
  // the percentile intervals of richness lie below their estimates.
  const InputTable table = TableData({{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 2, 1, 1}, {2, 1, 1, 1}, {1, 1, 1, 2},
                                      {1, 0, 1, 0}, {0, 1, 0, 1}},
                                     5);
  const Results estimate = RunAnalysis(table);
  for (const IntervalKindName& kind : kIntervalKinds) {
    const BootstrapSummary summary = Bootstrap(table, estimate, {200, 3, 0.9, kind.kind});
    int outside = 0;
    for (std::size_t s = 0; s < kTotalStatistics.size(); ++s) {
      const double value = kTotalStatistics[s].of(estimate);
      const BootstrapInterval& interval = summary.totals[s];
      EXPECT_EQ(interval.lo <= value && value <= interval.hi, interval.inside) << kind.name << " " << s;
      outside += !interval.inside;
    }
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      for (std::size_t s = 0; s < kPopulationStatistics.size(); ++s) {
        const double value = kPopulationStatistics[s].of(estimate, p);
        const BootstrapInterval& interval = summary.populations[p - 1][s];
        EXPECT_EQ(interval.lo <= value && value <= interval.hi, interval.inside) << kind.name << " " << s;
        outside += !interval.inside;
      }
    }
    // The sample sizes never change: their interval is the estimate itself.
    EXPECT_TRUE(summary.totals[2].inside);  // Tot
    EXPECT_EQ(summary.totals[2].lo, summary.totals[2].hi);
    if (kind.kind == IntervalKind::Percentile) {
      EXPECT_GT(outside, 0);  // a test that can fail
    }
  }
}

TEST(Bootstrap, DrawsKeepEachSampleSizeAndOnlyItsAlleles) {
  MersenneTwister64 generator = ReplicateGenerator(7, 1);
  const Resampler resampler(kFourPopulations);
  for (int draw = 0; draw < 20; ++draw) {
    const InputTable drawn = resampler.Draw(generator);
    for (int32_t p = 1; p <= drawn.NbPop; ++p) {
      double size = 0, expected = 0;
      for (int32_t a = 1; a <= drawn.NbAll; ++a) {
        size += drawn.Counts[a][p];
        expected += kFourPopulations.Counts[a][p];
        if (kFourPopulations.Counts[a][p] == 0) {
          EXPECT_EQ(0.0, drawn.Counts[a][p]);
        }
        EXPECT_EQ(std::floor(drawn.Counts[a][p]), drawn.Counts[a][p]);
      }
      EXPECT_EQ(expected, size) << "population " << p;
    }
  }
}

TEST(Bootstrap, UniformDrawsCoverTheRangeEvenly) {
  MersenneTwister64 generator = ReplicateGenerator(1, 1);
  std::vector<int> seen(6);
  for (int i = 0; i < 60000; ++i) ++seen[UniformBelow(generator, 6)];
  for (int count : seen) EXPECT_NEAR(10000, count, 400);  // about 4 standard deviations
  EXPECT_EQ(0u, UniformBelow(generator, 1));
}

// A table shaped like a forest census: 50 sites of 340 to 601 trees of 225
// species, a few common almost everywhere and most rare and local,
// rarefied to the smallest site.
InputTable CensusShapedTable() {
  MersenneTwister64 random(50);
  InputTable table;
  table.NbAll = 225;
  table.NbPop = 50;
  table.RarefactionSize = 340;
  table.Counts = Rtens4(226, 51);
  std::vector<uint64_t> weights(225);
  for (int32_t p = 1; p <= 50; ++p) {
    uint64_t total = 0;
    for (int32_t a = 1; a <= 225; ++a) {
      const bool present = UniformBelow(random, 1000) < static_cast<uint64_t>(8000 / std::sqrt(a));
      weights[a - 1] = present ? 1000000 / static_cast<uint64_t>(a) * (1 + UniformBelow(random, 4)) : 0;
      total += weights[a - 1];
    }
    const uint64_t trees = p == 1 ? 340 : 340 + UniformBelow(random, 262);
    for (uint64_t tree = 0; tree < trees; ++tree) {
      uint64_t chosen = UniformBelow(random, total);
      int32_t a = 0;
      while (chosen >= weights[a]) chosen -= weights[a++];
      table.Counts[a + 1][p] += 1;
    }
  }
  return table;
}

// Replicate r's table drawn gene by gene as the draw is defined: the
// standard generator seeded with (seed, r), a value below N redrawn while
// it is below 2^64 mod N, its remainder by N a gene, the gene's allele by
// the cumulative counts.
InputTable LiteralDraw(const InputTable& table, uint64_t seed, int32_t replicate) {
  std::seed_seq words{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                      static_cast<uint32_t>(replicate)};
  std::mt19937_64 generator(words);
  InputTable drawn = table;
  drawn.Counts = Rtens4(table.Counts.Rows(), table.Counts.Cols());
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    uint64_t genes = 0;
    for (int32_t a = 1; a <= table.NbAll; ++a) genes += static_cast<uint64_t>(table.Counts[a][p]);
    for (uint64_t gene = 0; gene < genes; ++gene) {
      uint64_t value = generator();
      while (value < (0 - genes) % genes) value = generator();
      uint64_t chosen = value % genes;
      int32_t a = 1;
      while (chosen >= static_cast<uint64_t>(table.Counts[a][p])) chosen -= static_cast<uint64_t>(table.Counts[a++][p]);
      drawn.Counts[a][p] += 1;
    }
  }
  return drawn;
}

TEST(Bootstrap, DrawsAreTheLiteralDrawsGeneByGene) {
  const InputTable census = CensusShapedTable();
  for (const InputTable* table : {&kFourPopulations, &census}) {
    const Resampler resampler(*table);
    for (int32_t replicate : {1, 2, 1000}) {
      MersenneTwister64 generator = ReplicateGenerator(20261216, replicate);
      const InputTable drawn = resampler.Draw(generator);
      const InputTable literal = LiteralDraw(*table, 20261216, replicate);
      for (int32_t a = 1; a <= table->NbAll; ++a) {
        for (int32_t p = 1; p <= table->NbPop; ++p) {
          ASSERT_EQ(literal.Counts[a][p], drawn.Counts[a][p]) << "replicate " << replicate << ", allele " << a
                                                             << ", population " << p;
        }
      }
    }
  }
}

TEST(Bootstrap, EverySiteOfACensusShapedTableLiesInsideItsDefaultIntervals) {
  // The percentile interval of rarefied richness lies below the estimate at
  // every site of such a table (a resample loses rare species); the default
  // kind holds the estimate for every statistic of every site.
  const InputTable table = CensusShapedTable();
  const Results estimate = RunAnalysis(table);
  const BootstrapSummary summary = Bootstrap(table, estimate, BootstrapOptions{200, 7, 0.95});
  EXPECT_EQ(IntervalKind::Centred, summary.options.interval);
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    for (std::size_t s = 0; s < kPopulationStatistics.size(); ++s) {
      EXPECT_TRUE(summary.populations[p - 1][s].inside) << "site " << p << ", " << kPopulationStatistics[s].name;
    }
  }
  for (std::size_t s = 0; s < kTotalStatistics.size(); ++s) {
    EXPECT_TRUE(summary.totals[s].inside) << kTotalStatistics[s].name;
  }
  const BootstrapSummary percentile = Bootstrap(table, estimate, {200, 7, 0.95, IntervalKind::Percentile});
  int pbInside = 0;
  for (int32_t p = 1; p <= table.NbPop; ++p) pbInside += percentile.populations[p - 1][5].inside;  // Pb
  EXPECT_EQ(0, pbInside);
}

TEST(Bootstrap, FailedReplicatesAreCountedByKindAndLeftOut) {
  // Two genes of two alleles in each population: about one draw in 32 gives
  // every population the same single allele, whose pooled richness is 1.
  const InputTable table = TableData({{1, 1, 1}, {1, 1, 1}}, 2);
  const BootstrapSummary summary = BootstrapOf(table, {300, 5, 0.9});
  ASSERT_GT(summary.failed, 0);
  EXPECT_LT(summary.failed, 40);
  EXPECT_EQ((std::map<std::string, int32_t>{{"out of range (Pbt)", summary.failed}}),
            summary.failures);
  // N is kept in every replicate that succeeded: no spread.
  EXPECT_EQ(0.0, summary.populations[0][0].se);
  EXPECT_EQ(2.0, summary.populations[0][0].lo);
}

TEST(Bootstrap, NoValueWhereEveryReplicateFails) {
  // One allele in all: every replicate stops at a pooled richness of 1 (and
  // so would the run of the table: the estimate is another table's).
  const BootstrapSummary summary =
      Bootstrap(TableData({{2, 3, 4}, {0, 0, 0}}, 2), RunAnalysis(TableData({{1, 3, 4}, {1, 0, 0}}, 2)),
                {5, 1, 0.95});
  EXPECT_EQ(5, summary.failed);
  EXPECT_TRUE(std::isnan(summary.totals[5].se));
  EXPECT_TRUE(std::isnan(summary.totals[5].lo));
  EXPECT_FALSE(summary.totals[5].inside);
}

// Ten million replicates of a thousand populations keep about two terabytes of
// values: refused before the first replicate, not after hours.
TEST(Bootstrap, RefusesAtOnceWhatTheMachineCannotHold) {
  InputTable table;
  table.NbAll = 2;
  table.NbPop = 1000;
  table.RarefactionSize = 2;
  table.Counts = Rtens4(3, 1001);
  for (int32_t a = 1; a <= 2; ++a) {
    for (int32_t p = 1; p <= 1000; ++p) table.Counts[a][p] = 2;
  }
  try {
    Bootstrap(table, RunAnalysis(table), {10'000'000, 1, 0.95}, [](int32_t) {
      ADD_FAILURE() << "a replicate ran";
      throw EInterrupted();
    });
    ADD_FAILURE() << "not refused";
  } catch (const EOutOfMemory& refusal) {
    EXPECT_NE(std::string::npos, std::string(refusal.what()).find("Out of memory: 10000000 bootstrap replicates of 2 alleles by 1000 populations need about 2"))
        << refusal.what();
  }
}

TEST(Bootstrap, RefusesCountsThatAreNotWholeGenes) {
  InputTable fractional = TableData({{1, 2, 3}, {2.5, 1, 1}}, 2);
  fractional.PopulationNames = {"", "north", "south", "east"};
  EXPECT_THROW_MSG(BootstrapOf(fractional, {10, 1, 0.95}), EArgument,
                   "The bootstrap resamples genes, so it needs whole counts of 0 or more: "
                   "population \"north\", allele 2 holds 2.5");
  EXPECT_THROW(Bootstrap(TableData({{1, 2, 3}, {-1, 1, 1}}, 2), RunAnalysis(TableData({{1, 2, 3}, {1, 1, 1}}, 2)),
                         {10, 1, 0.95}),
               EArgument);
}

}  // namespace
}  // namespace vantrel
