// The jackknife over populations: its leave-one-out totals against whole
// runs on the reduced tables, its formula on a hand-made case, and its
// refusals.
#include "analysis/Jackknife.h"

#include <cmath>
#include <random>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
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
