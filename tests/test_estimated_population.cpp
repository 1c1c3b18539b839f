// The estimated population of a sample: its undetected alleles, coverage,
// λ and probabilities against exact rational arithmetic, the draws from it
// (sample sizes kept, each population's undetected alleles its own, the
// draws as likely as the probabilities say), and the bootstrap that draws
// from it, reproducible whatever the threads.
#include "analysis/EstimatedPopulation.h"

#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
#include "analysis/Bootstrap.h"
#include "analysis/Parallel.h"

namespace vantrel {
namespace {

using testing::TableData;

// The estimated population worked out in exact rationals.
struct Exact {
  mpq_class undetected, coverage, lambda;
  std::vector<mpq_class> detected;
  long added = 0;
};

Exact ExactOf(const std::vector<int>& counts) {
  Exact exact;
  long genes = 0, f1 = 0, f2 = 0;
  for (int count : counts) {
    genes += count;
    f1 += count == 1;
    f2 += count == 2;
  }
  const mpq_class n(genes);
  exact.coverage = 1;
  if (f1 > 0) {
    exact.undetected = f2 > 0 ? mpq_class(genes - 1, genes) * f1 * f1 / (2 * f2)
                              : mpq_class(genes - 1, genes) * f1 * (f1 - 1) / 2;
    exact.coverage = f2 > 0 ? 1 - mpq_class(f1, genes) * mpq_class((genes - 1) * f1, (genes - 1) * f1 + 2 * f2)
                            : 1 - mpq_class(f1, genes) * mpq_class((genes - 1) * (f1 - 1), (genes - 1) * (f1 - 1) + 2);
    exact.undetected.canonicalize();
    exact.coverage.canonicalize();
  }
  auto power = [&](const mpq_class& base) {
    mpq_class result = 1;
    for (long i = 0; i < genes; ++i) result *= base;
    return result;
  };
  if (exact.coverage != 1) {
    mpq_class weights = 0;
    for (int count : counts) weights += mpq_class(count, genes) * power(1 - mpq_class(count, genes));
    exact.lambda = (1 - exact.coverage) / weights;
    const mpz_class ceiling = (exact.undetected.get_num() + exact.undetected.get_den() - 1) / exact.undetected.get_den();
    exact.added = ceiling.get_si();
  }
  for (int count : counts) {
    const mpq_class share(count, genes);
    exact.detected.push_back(share * (1 - exact.lambda * power(1 - share)));
  }
  return exact;
}

// Within 2^-52 of the exact value, relative (one rounding to double after
// the extended type's few roundings), or absolute for 0.
void ExpectNear(const mpq_class& exact, double value, const char* what) {
  const double tolerance = 0x1p-52 * std::max(std::abs(exact.get_d()), 0x1p-1022);
  EXPECT_NEAR(exact.get_d(), value, tolerance) << what;
}

TEST(EstimatedPopulation, AgreesWithExactRationalArithmetic) {
  const std::vector<std::vector<int>> cases{
      {1, 1, 2, 5},               // f0 = 16/9, two undetected alleles, C = 65/81 (worked by hand)
      {3, 0, 1, 1, 1, 2, 2, 7},   // with an absent allele
      {1, 1, 1, 4, 6},            // no doubleton
      {1, 1, 1, 1, 1},            // singletons only
      {1},                        // one gene: nothing missed
      {1, 9},                     // one singleton, no doubleton: nothing missed
      {2, 2, 3, 8},               // no singleton: the sample itself
      {1, 1, 1, 1, 2, 3, 5, 8, 13, 21, 1, 2},
  };
  for (const std::vector<int>& counts : cases) {
    SCOPED_TRACE(::testing::PrintToString(counts));
    const EstimatedPopulation estimated = EstimatePopulation(std::vector<double>(counts.begin(), counts.end()));
    const Exact exact = ExactOf(counts);
    ExpectNear(exact.undetected, estimated.undetected, "f0");
    ExpectNear(exact.coverage, estimated.coverage, "C");
    ExpectNear(exact.lambda, estimated.lambda, "lambda");
    EXPECT_EQ(exact.added, estimated.added);
    ASSERT_EQ(counts.size(), estimated.detected.size());
    mpq_class total = 0;
    for (std::size_t a = 0; a < counts.size(); ++a) {
      ExpectNear(exact.detected[a], estimated.detected[a], "p_i");
      EXPECT_GE(estimated.detected[a], 0);
      total += exact.detected[a];
    }
    EXPECT_EQ(exact.coverage, total);  // the detected alleles make up C, exactly
  }
  const EstimatedPopulation worked = EstimatePopulation({1, 1, 2, 5});
  EXPECT_EQ(2, worked.added);
  EXPECT_DOUBLE_EQ(65.0 / 81, worked.coverage);
}

// The genes of each population's draw: in its own alleles (those of its
// sample, then its own undetected ones), as many as its sample.
TEST(EstimatedPopulation, DrawsKeepEachSampleSizeAndTheUndetectedAllelesApart) {
  const InputTable table = TableData({{1, 0, 3, 9}, {1, 7, 1, 0}, {2, 4, 1, 2}, {5, 1, 0, 6}, {1, 2, 2, 1}}, 4);
  const EstimatedResampler resampler(table);
  std::vector<int32_t> first{0}, added{0};
  int32_t column = table.NbAll + 1;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    std::vector<double> counts;
    for (int32_t a = 1; a <= table.NbAll; ++a) counts.push_back(table.Counts[a][p]);
    first.push_back(column);
    added.push_back(EstimatePopulation(counts).added);
    column += added.back();
  }
  EXPECT_EQ(column - 1, resampler.Alleles());
  std::vector<double> undetectedDrawn(static_cast<std::size_t>(table.NbPop) + 1);
  for (int32_t r = 1; r <= 200; ++r) {
    MersenneTwister64 generator = ReplicateGenerator(3, r);
    const InputTable drawn = resampler.Draw(generator);
    ASSERT_EQ(resampler.Alleles(), drawn.NbAll);
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      double genes = 0, sample = 0;
      for (int32_t a = 1; a <= drawn.NbAll; ++a) {
        genes += drawn.Counts[a][p];
        const bool own = a <= table.NbAll ? table.Counts[a][p] > 0 : first[p] <= a && a < first[p] + added[p];
        if (!own) {
          EXPECT_EQ(0, drawn.Counts[a][p]) << "population " << p << ", allele " << a;
        }
        if (a > table.NbAll) undetectedDrawn[p] += drawn.Counts[a][p];
      }
      for (int32_t a = 1; a <= table.NbAll; ++a) sample += table.Counts[a][p];
      EXPECT_EQ(sample, genes);
    }
  }
  for (int32_t p = 1; p <= table.NbPop; ++p) EXPECT_EQ(added[p] > 0, undetectedDrawn[p] > 0) << p;
}

TEST(EstimatedPopulation, DrawsAreAsLikelyAsTheProbabilities) {
  const std::vector<int> counts{1, 1, 1, 2, 4, 0, 7};
  const InputTable table = TableData({{1}, {1}, {1}, {2}, {4}, {0}, {7}}, 1);
  const EstimatedResampler resampler(table);
  const EstimatedPopulation estimated = EstimatePopulation(std::vector<double>(counts.begin(), counts.end()));
  std::vector<double> drawn(static_cast<std::size_t>(resampler.Alleles()) + 1);
  double genes = 0;
  for (int32_t r = 1; r <= 20000; ++r) {
    MersenneTwister64 generator = ReplicateGenerator(11, r);
    const InputTable replicate = resampler.Draw(generator);
    for (int32_t a = 1; a <= replicate.NbAll; ++a) drawn[a] += replicate.Counts[a][1];
    genes += 16;
  }
  for (int32_t a = 1; a <= resampler.Alleles(); ++a) {
    const double p = a <= table.NbAll ? estimated.detected[a - 1] : (1 - estimated.coverage) / estimated.added;
    // Five standard errors of the share drawn.
    EXPECT_NEAR(p, drawn[a] / genes, 5 * std::sqrt(p * (1 - p) / genes) + 1e-12) << "allele " << a;
  }
}

std::vector<uint64_t> Bits(const BootstrapSummary& summary) {
  std::vector<uint64_t> bits{static_cast<uint64_t>(summary.failed)};
  for (const auto& population : summary.populations) {
    for (const BootstrapInterval& interval : population) {
      for (double value : {interval.se, interval.lo, interval.hi}) bits.push_back(std::bit_cast<uint64_t>(value));
    }
  }
  return bits;
}

TEST(EstimatedPopulation, TheBootstrapFromItIsReproducibleWhateverTheThreads) {
  const InputTable table = TableData({{1, 0, 3, 9}, {1, 7, 1, 0}, {2, 4, 1, 2}, {5, 1, 0, 6}, {1, 2, 2, 1}}, 4);
  const Results estimate = RunAnalysis(table);
  BootstrapOptions options{40, 77, 0.95, IntervalKind::Centred, Resampling::Estimated};
  SetWorkerThreads(1);
  const std::vector<uint64_t> one = Bits(Bootstrap(table, estimate, options));
  for (int threads : {2, 3}) {
    SetWorkerThreads(threads);
    EXPECT_EQ(one, Bits(Bootstrap(table, estimate, options))) << threads << " threads";
  }
  SetWorkerThreads(0);
  options.resample = Resampling::Observed;
  EXPECT_NE(one, Bits(Bootstrap(table, estimate, options)));
  EXPECT_EQ(Resampling::Observed, BootstrapOptions{}.resample);  // unless asked, the sample itself
}

TEST(EstimatedPopulation, NamesOfTheResamplings) {
  for (const ResamplingName& named : kResamplings) {
    EXPECT_EQ(named.resampling, ResamplingNamed(named.name));
    EXPECT_STREQ(named.name, NameOf(named.resampling));
  }
  EXPECT_EQ(std::nullopt, ResamplingNamed("Estimated"));
}

}  // namespace
}  // namespace vantrel
