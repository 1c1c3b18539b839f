// Bootstrap intervals: reproducible from the seed whatever the number of
// threads, the drawn tables keep their sample sizes, failed replicates are
// counted by kind, and tables that cannot be resampled are refused.
#include "analysis/Bootstrap.h"

#include <bit>
#include <cmath>

#include "TestSupport.h"
#include "analysis/Parallel.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::TableData;

// Every number of a summary, as bits, in one list.
std::vector<uint64_t> Bits(const BootstrapSummary& summary) {
  std::vector<uint64_t> bits{static_cast<uint64_t>(summary.failed)};
  auto add = [&](const BootstrapInterval& interval) {
    for (double value : {interval.se, interval.lo, interval.hi}) {
      bits.push_back(std::bit_cast<uint64_t>(value));
    }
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
  const BootstrapOptions options{40, 20261216, 0.95};
  SetWorkerThreads(1);
  const std::vector<uint64_t> one = Bits(Bootstrap(kFourPopulations, options));
  for (int threads : {2, 4}) {
    SetWorkerThreads(threads);
    EXPECT_EQ(one, Bits(Bootstrap(kFourPopulations, options))) << threads << " threads";
  }
  SetWorkerThreads(0);
  EXPECT_NE(one, Bits(Bootstrap(kFourPopulations, {40, 20261217, 0.95})));
}

TEST(Bootstrap, TheSameSeedGivesTheSameNumbersOnEveryMachine) {
  // The generator's seeding and the draw are fixed here, so these values,
  // recorded once, hold for any build of this version: a change to either
  // would change every user's intervals.
  EXPECT_EQ(912968294524876079u, ReplicateGenerator(42, 1)());
  const BootstrapSummary summary = Bootstrap(kFourPopulations, {40, 20261216, 0.95});
  EXPECT_EQ(0.048716194739726347, summary.totals[5].se);  // hS
  EXPECT_EQ(0.57359834201745974, summary.totals[5].lo);
  EXPECT_EQ(0.73665604003839302, summary.totals[5].hi);
}

TEST(Bootstrap, DrawsKeepEachSampleSizeAndOnlyItsAlleles) {
  std::mt19937_64 generator = ReplicateGenerator(7, 1);
  for (int draw = 0; draw < 20; ++draw) {
    const InputTable drawn = ResampleTable(kFourPopulations, generator);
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
  std::mt19937_64 generator = ReplicateGenerator(1, 1);
  std::vector<int> seen(6);
  for (int i = 0; i < 60000; ++i) ++seen[UniformBelow(generator, 6)];
  for (int count : seen) EXPECT_NEAR(10000, count, 400);  // about 4 standard deviations
  EXPECT_EQ(0u, UniformBelow(generator, 1));
}

TEST(Bootstrap, QuantilesLieBetweenOrderStatistics) {
  const std::vector<double> sorted{1, 2, 4, 8, 16};
  EXPECT_EQ(1, Quantile(sorted, 0));
  EXPECT_EQ(16, Quantile(sorted, 1));
  EXPECT_EQ(4, Quantile(sorted, 0.5));
  EXPECT_EQ(3, Quantile(sorted, 0.375));  // position 1.5: halfway from 2 to 4
  EXPECT_EQ(7, Quantile({7}, 0.025));
}

TEST(Bootstrap, FailedReplicatesAreCountedByKindAndLeftOut) {
  // Two genes of two alleles in each population: about one draw in 32 gives
  // every population the same single allele, whose pooled richness is 1.
  const InputTable table = TableData({{1, 1, 1}, {1, 1, 1}}, 2);
  const BootstrapSummary summary = Bootstrap(table, {300, 5, 0.9});
  ASSERT_GT(summary.failed, 0);
  EXPECT_LT(summary.failed, 40);
  EXPECT_EQ((std::map<std::string, int32_t>{{"out of range (Pbt)", summary.failed}}),
            summary.failures);
  // N is kept in every replicate that succeeded: no spread.
  EXPECT_EQ(0.0, summary.populations[0][0].se);
  EXPECT_EQ(2.0, summary.populations[0][0].lo);
}

TEST(Bootstrap, NoValueWhereEveryReplicateFails) {
  // One allele in all: every replicate stops at a pooled richness of 1.
  const BootstrapSummary summary = Bootstrap(TableData({{2, 3, 4}, {0, 0, 0}}, 2), {5, 1, 0.95});
  EXPECT_EQ(5, summary.failed);
  EXPECT_TRUE(std::isnan(summary.totals[5].se));
  EXPECT_TRUE(std::isnan(summary.totals[5].lo));
}

// Ten million replicates of a thousand populations keep about a terabyte of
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
    Bootstrap(table, {10'000'000, 1, 0.95}, [](int32_t) {
      ADD_FAILURE() << "a replicate ran";
      throw EInterrupted();
    });
    ADD_FAILURE() << "not refused";
  } catch (const EOutOfMemory& refusal) {
    EXPECT_NE(std::string::npos, std::string(refusal.what()).find("Out of memory: 10000000 bootstrap replicates of 2 alleles by 1000 populations need about 1"))
        << refusal.what();
  }
}

TEST(Bootstrap, RefusesCountsThatAreNotWholeGenes) {
  InputTable fractional = TableData({{1, 2, 3}, {2.5, 1, 1}}, 2);
  fractional.PopulationNames = {"", "north", "south", "east"};
  EXPECT_THROW_MSG(Bootstrap(fractional, {10, 1, 0.95}), EArgument,
                   "The bootstrap resamples genes, so it needs whole counts of 0 or more: "
                   "population \"north\", allele 2 holds 2.5");
  EXPECT_THROW(Bootstrap(TableData({{1, 2, 3}, {-1, 1, 1}}, 2), {10, 1, 0.95}), EArgument);
}

}  // namespace
}  // namespace vantrel
