// Runs that keep their rarefaction products for the next give the very
// results of runs that keep none, bit for bit, and the same failures:
// over series of tables with the same sample sizes (as the bootstrap's
// replicates are), whatever the budget of kept products.
#include "analysis/KeptProducts.h"

#include <bit>
#include <cmath>
#include <functional>
#include <random>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
#include "analysis/Bootstrap.h"
#include "analysis/Statistics.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

// Every statistic and every result vector of a run, as bits; or the failure.
std::vector<uint64_t> Fingerprint(const std::function<Results()>& run, std::string& failure) {
  std::vector<uint64_t> bits;
  try {
    const Results results = run();
    for (const TotalStatistic& statistic : kTotalStatistics) {
      bits.push_back(std::bit_cast<uint64_t>(statistic.of(results)));
    }
    for (const auto& field : kPopulationFields) {
      for (double value : results.*field.member) bits.push_back(std::bit_cast<uint64_t>(value));
    }
    for (const auto& field : kAlleleFields) {
      for (double value : results.*field.member) bits.push_back(std::bit_cast<uint64_t>(value));
    }
  } catch (const Exception& caught) {
    failure = caught.what();
  }
  return bits;
}

TEST(KeptProducts, RunsThatKeepProductsGiveTheSameResults) {
  std::mt19937 random(31);
  int compared = 0, failed = 0;
  for (int table = 0; table < 12; ++table) {
    const int32_t populations = 3 + table % 5, alleles = 2 + table * 3 % 11;
    const InputTable original = testing::RandomWholeTable(random, populations, alleles, 1 + table % 6);
    const Resampler resampler(original);
    for (const int64_t budget : {int64_t{1} << 20, int64_t{40}, int64_t{0}}) {
      KeptProducts kept(budget);
      MersenneTwister64 generator = ReplicateGenerator(static_cast<uint64_t>(table), 1);
      for (int draw = 0; draw < 25; ++draw) {
        const InputTable drawn = resampler.Draw(generator);
        std::string alone, keeping;
        const std::vector<uint64_t> expected = Fingerprint([&] { return RunAnalysis(drawn); }, alone);
        InputTable copy = drawn;
        EXPECT_EQ(expected, Fingerprint([&] { return RunAnalysis(std::move(copy), kept); }, keeping))
            << "table " << table << ", budget " << budget << ", draw " << draw;
        EXPECT_EQ(alone, keeping);
        ++compared;
        failed += !alone.empty();
      }
    }
  }
  EXPECT_GT(failed, 0);  // failures are compared too
  EXPECT_LT(failed, compared / 2);
}

TEST(KeptProducts, RowsKeepWholeNumbersOfGenesWithinTheBudget) {
  KeptProducts kept(10);
  KeptProducts::Row& row = kept.RowOf(KeptProducts::kPopulation, 20);
  row.Keep(3, 0.25);
  row.Keep(2.5, 0.5);  // not a whole number: not kept
  row.Keep(4, std::nan(""));
  EXPECT_EQ(0.25, row.Find(3));
  EXPECT_TRUE(std::isnan(row.Find(2.5)));
  EXPECT_TRUE(std::isnan(row.Find(4)));
  EXPECT_TRUE(std::isnan(row.Find(-1)));
  row.Keep(50, 0.125);  // beyond the budget of 10 products
  EXPECT_TRUE(std::isnan(row.Find(50)));
  // Rows of other kinds and sizes are apart.
  EXPECT_TRUE(std::isnan(kept.RowOf(KeptProducts::kPooled, 20).Find(3)));
  EXPECT_TRUE(std::isnan(kept.RowOf(KeptProducts::kPopulation, 21).Find(3)));
  EXPECT_EQ(&row, &kept.RowOf(KeptProducts::kPopulation, 20));
}

}  // namespace
}  // namespace vantrel
