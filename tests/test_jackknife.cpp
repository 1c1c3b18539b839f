// The jackknife over populations: its leave-one-out totals against whole
// runs on the reduced tables, its formula on a hand-made case, and its
// refusals.
#include "analysis/Jackknife.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
#include "analysis/Parallel.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::RandomWholeTable;
using testing::TableData;

// The table without population p.
InputTable Without(const InputTable& table, int32_t p) {
  InputTable reduced = table;
  reduced.NbPop = table.NbPop - 1;
  reduced.Counts = Rtens4(table.Counts.Rows(), table.Counts.Cols() - 1);
  for (int32_t a = 1; a <= table.NbAll; ++a) {
    for (int32_t q = 1, r = 1; q <= table.NbPop; ++q) {
      if (q != p) reduced.Counts[a][r++] = table.Counts[a][q];
    }
  }
  return reduced;
}

TEST(Jackknife, EqualsWholeRunsOnTheReducedTables) {
  std::mt19937 random(17);
  int compared = 0;
  for (int trial = 0; trial < 300 && compared < 100; ++trial) {
    const InputTable table = RandomWholeTable(random, 4 + trial % 6, 2 + trial % 7, 1 + trial % 9);
    std::vector<Results> reduced;
    JackknifeTotals totals;
    try {
      const Results results = RunAnalysis(table);
      for (int32_t p = 1; p <= table.NbPop; ++p) reduced.push_back(RunAnalysis(Without(table, p)));
      totals = Jackknife(table, results);
    } catch (const Exception&) {
      continue;  // a table that some run cannot analyse
    }
    ++compared;
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      const Results& run = reduced[static_cast<std::size_t>(p - 1)];
      const std::size_t i = static_cast<std::size_t>(p - 1);
      // The same operations in the same order: the same bits.
      EXPECT_EQ(run.hS, totals[0].without[i]) << "hS, trial " << trial << ", p " << p;
      EXPECT_EQ(run.RS, totals[3].without[i]) << "RS, trial " << trial << ", p " << p;
      EXPECT_EQ(run.Pbt, totals[4].without[i]) << "RT, trial " << trial << ", p " << p;
      EXPECT_EQ(run.RST, totals[5].without[i]) << "RST, trial " << trial << ", p " << p;
      // An equal formula: equal to within rounding.
      EXPECT_NEAR(run.hT, totals[1].without[i], 1e-12 * std::fabs(run.hT)) << "trial " << trial;
      EXPECT_NEAR(run.Gst, totals[2].without[i], 1e-12 * std::fabs(run.Gst) + 1e-15)
          << "trial " << trial;
    }
  }
  EXPECT_EQ(100, compared);
}

// The leave-one-out values as bits, statistic by statistic.
std::vector<uint64_t> Bits(const JackknifeTotals& totals) {
  std::vector<uint64_t> bits;
  for (const JackknifeStatistic& statistic : totals) {
    for (double value : statistic.without) bits.push_back(std::bit_cast<uint64_t>(value));
    bits.push_back(std::bit_cast<uint64_t>(statistic.se));
    bits.push_back(std::bit_cast<uint64_t>(statistic.bias));
  }
  return bits;
}

// The populations go to the pool's threads in blocks: neither the values
// nor the failure raised (that of the lowest population) depend on how many.
TEST(Jackknife, TheSameWhateverTheThreads) {
  std::mt19937 random(29);
  const InputTable table = RandomWholeTable(random, 23, 9, 12);
  const Results results = RunAnalysis(table);
  // Without population 17, which alone holds alleles 2 and 3, one allele
  // is left: its pooled richness is exactly 1.
  InputTable failing;
  failing.NbAll = 3;
  failing.NbPop = 20;
  failing.RarefactionSize = 2;
  failing.Counts = Rtens4(4, 21);
  for (int32_t p = 1; p <= 20; ++p) failing.Counts[1][p] = 2 + p % 4;
  failing.Counts[2][17] = 2;
  failing.Counts[3][17] = 5;
  const Results failingResults = RunAnalysis(failing);
  const std::string message =
      "The jackknife cannot go on: without population \"17\" the pooled rarefied richness is "
      "exactly 1, so RST is undefined";
  SetWorkerThreads(1);
  const std::vector<uint64_t> one = Bits(Jackknife(table, results));
  EXPECT_THROW_MSG(Jackknife(failing, failingResults), Exception, message);
  for (int threads : {2, 3}) {
    SetWorkerThreads(threads);
    EXPECT_EQ(one, Bits(Jackknife(table, results))) << threads << " threads";
    EXPECT_THROW_MSG(Jackknife(failing, failingResults), Exception, message);
  }
  SetWorkerThreads(0);
}

TEST(Jackknife, StandardErrorAndBiasOfAHandMadeCase) {
  JackknifeStatistic statistic{"x", 2.0, {1, 2, 3, 4}, 0, 0};
  SummariseJackknife(statistic);
  // Mean 2.5; squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5.
  EXPECT_DOUBLE_EQ(std::sqrt(3.0 / 4.0 * 5.0), statistic.se);
  EXPECT_EQ(3 * 0.5, statistic.bias);
  JackknifeStatistic constant{"y", 1.0, {1, 1, 1}, 0, 0};
  SummariseJackknife(constant);
  EXPECT_EQ(0.0, constant.se);
  EXPECT_EQ(0.0, constant.bias);
}

TEST(Jackknife, NeedsFourPopulations) {
  const InputTable table = TableData({{2, 0, 1}, {1, 3, 1}, {1, 1, 0}}, 2);
  EXPECT_THROW_MSG(Jackknife(table, RunAnalysis(table)), EArgument,
                   "The jackknife needs at least four populations: each table without one of "
                   "them must keep three");
}

}  // namespace
}  // namespace vantrel
