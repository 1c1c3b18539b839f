// The rarefaction curve: its values at g = n against the run's, bit for bit,
// on random tables and on the reference inputs; its properties at every g;
// its standard error and private richness against an exact rational
// computation with binomial coefficients; the cases with a closed form; and
// where it has no values.
#include <gmpxx.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "analysis/Parallel.h"
#include "analysis/RarefactionCurve.h"
#include "input/InputFile.h"

namespace vantrel {
namespace {

using testing::TableData;

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The curve at g = n against the run's values, where the run completes:
// Pb of each population holding n genes, RT when the pooled sample does,
// RS when every population does, and RST besides where it is defined. A
// population or pool smaller than n has no value at n. Returns the number
// of values compared; 0 when the run fails. The curve computed from g = n
// on gives the same values at n and none below.
int ExpectRunValuesAtN(const InputTable& table, const std::string& what) {
  Results run;
  try {
    run = RunAnalysis(table);
  } catch (const Exception&) {
    return 0;
  }
  const RarefactionCurve curve = ComputeRarefactionCurve(table);
  const int32_t n = table.RarefactionSize;
  if (n < 1) {
    EXPECT_EQ(0, curve.LargestSize) << what;
    return 0;
  }
  if (n > curve.LargestSize) {
    // The curve stops at the largest sample: no sample holds n genes.
    for (int32_t p = 1; p <= table.NbPop; ++p) EXPECT_LT(run.N[p], n) << what << ": population " << p;
    EXPECT_LT(run.Tot, n) << what;
    return 0;
  }
  int compared = 0;
  bool everyPopulation = true;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    const CurveValue& pb = curve.Populations[p].Pb[n];
    if (run.N[p] >= n) {
      EXPECT_TRUE(pb && SameBits(*pb, run.Pb[p])) << what << ": Pb of population " << p;
      ++compared;
    } else {
      everyPopulation = false;
      EXPECT_FALSE(pb) << what << ": population " << p << " holds fewer than n genes";
    }
  }
  if (run.Tot >= n) {
    EXPECT_TRUE(curve.RT[n] && SameBits(*curve.RT[n], run.Pbt)) << what << ": RT";
    ++compared;
  } else {
    EXPECT_FALSE(curve.RT[n]) << what << ": the pooled sample holds fewer than n genes";
  }
  EXPECT_EQ(everyPopulation, curve.RS[n].has_value()) << what << ": RS";
  if (everyPopulation) {
    EXPECT_TRUE(SameBits(*curve.RS[n], run.RS)) << what << ": RS";
    ++compared;
  }
  if (curve.RST[n]) {
    EXPECT_TRUE(SameBits(*curve.RST[n], run.RST)) << what << ": RST";
    ++compared;
  }
  // The values at n alone: the same bits, nothing below n.
  const RarefactionCurve atN = ComputeRarefactionCurve(table, n);
  auto same = [](const CurveValues& values, const CurveValues& whole, int32_t g) {
    return values[g].has_value() == whole[g].has_value() && (!values[g] || SameBits(*values[g], *whole[g]));
  };
  for (int32_t g = 1; g <= n; ++g) {
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      for (auto values : {&PopulationCurve::Pb, &PopulationCurve::SePb, &PopulationCurve::Private}) {
        const CurveValues& alone = atN.Populations[p].*values;
        EXPECT_TRUE(g == n ? same(alone, curve.Populations[p].*values, g) : !alone[g])
            << what << ": population " << p << " at g = " << g << " from n";
      }
    }
    for (auto values : {&RarefactionCurve::RT, &RarefactionCurve::RS, &RarefactionCurve::RST}) {
      EXPECT_TRUE(g == n ? same(atN.*values, curve.*values, g) : !(atN.*values)[g])
          << what << ": pooled at g = " << g << " from n";
    }
  }
  return compared;
}

// Counts of real and odd tables: zeros, small whole numbers, halves and
// other fractions, a few large values.
InputTable RandomTable(std::mt19937& random, bool wholeNumbers) {
  const int32_t nbPop = std::uniform_int_distribution<int32_t>(3, 8)(random);
  const int32_t nbAll = std::uniform_int_distribution<int32_t>(1, 12)(random);
  InputTable table;
  table.NbPop = nbPop;
  table.NbAll = nbAll;
  table.Counts = Rtens4(static_cast<std::size_t>(nbAll) + 1, static_cast<std::size_t>(nbPop) + 1);
  const double zeroShare = std::uniform_real_distribution<double>(0.0, 0.7)(random);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      const double kind = unit(random);
      double& count = table.Counts[a][p];
      if (kind < zeroShare) {
        count = 0;
      } else if (wholeNumbers || kind < 0.85) {
        count = std::uniform_int_distribution<int>(1, kind < 0.95 ? 12 : 300)(random);
      } else {
        count = std::uniform_int_distribution<int>(1, 80)(random) / (kind < 0.92 ? 2.0 : 10.0);
      }
    }
  }
  table.Counts[1][1] = std::max(table.Counts[1][1], 1.0);  // at least one gene
  // n of 0 or 1 at times, else up to a little above the largest sample.
  double largest = 0;
  for (int32_t p = 1; p <= nbPop; ++p) {
    double size = 0;
    for (int32_t a = 1; a <= nbAll; ++a) size += table.Counts[a][p];
    largest = std::max(largest, size);
  }
  const int kind = std::uniform_int_distribution<int>(0, 9)(random);
  table.RarefactionSize =
      kind < 2 ? kind : std::uniform_int_distribution<int32_t>(2, static_cast<int32_t>(largest) + 3)(random);
  return table;
}

class RarefactionCurveTest : public ::testing::Test {
 protected:
  void TearDown() override { SetWorkerThreads(0); }
};

TEST_F(RarefactionCurveTest, GivesTheRunsValuesAtNOnRandomTables) {
  std::mt19937 random(20261216);
  int tables = 0, compared = 0;
  for (int i = 0; i < 2000; ++i) {
    SetWorkerThreads(1 + i % 3);
    const int values = ExpectRunValuesAtN(RandomTable(random, i % 2 == 0), "table " + std::to_string(i));
    tables += values > 0;
    compared += values;
    if (HasFailure()) break;
  }
  EXPECT_GT(tables, 1000);
  EXPECT_GT(compared, 5000);
}

// The reference inputs, from the folder given at configuration
// (VANTREL_CONFORMANCE_DIR): every input that completes.
TEST_F(RarefactionCurveTest, GivesTheRunsValuesAtNOnEveryReferenceInput) {
  const std::string folder = VANTREL_CONFORMANCE;
  std::ifstream outcomes(folder + "/outcomes.tsv");
  if (!outcomes) GTEST_SKIP() << "no reference inputs at " << folder << " (set VANTREL_CONFORMANCE_DIR)";
  int completed = 0, compared = 0, smaller = 0;
  std::string line;
  while (std::getline(outcomes, line)) {
    std::istringstream fields(line);
    std::string name, outcome;
    std::getline(fields, name, '\t');
    std::getline(fields, outcome, '\t');
    if (outcome != "ok") continue;
    ++completed;
    const InputTable table = ReadInputFile(folder + "/inputs/" + name + ".txt");
    const int values = ExpectRunValuesAtN(table, name);
    compared += values;
    smaller += values < table.NbPop + 2;
  }
  EXPECT_GT(completed, 100);
  EXPECT_GT(compared, 1000);
  std::cout << completed << " inputs complete, " << compared << " values compared; " << smaller
            << " inputs have a sample smaller than n or n < 1\n";
}

// Whether two curves are the same: every value's presence and bits, the
// names and the warnings.
void ExpectSameCurve(const RarefactionCurve& expected, const RarefactionCurve& curve, const std::string& what) {
  auto same = [&](const CurveValues& a, const CurveValues& b, const std::string& series) {
    ASSERT_EQ(a.size(), b.size()) << what << ", " << series;
    for (std::size_t g = 1; g < a.size(); ++g) {
      EXPECT_EQ(a[g].has_value(), b[g].has_value()) << what << ", " << series << " at g = " << g;
      if (a[g] && b[g]) {
        EXPECT_TRUE(SameBits(*a[g], *b[g])) << what << ", " << series << " at g = " << g;
      }
    }
  };
  EXPECT_EQ(expected.LargestSize, curve.LargestSize) << what;
  EXPECT_EQ(expected.Warnings, curve.Warnings) << what;
  ASSERT_EQ(expected.Populations.size(), curve.Populations.size()) << what;
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    const std::string population = "population " + std::to_string(p);
    EXPECT_EQ(expected.Populations[p].Name, curve.Populations[p].Name) << what;
    same(expected.Populations[p].Pb, curve.Populations[p].Pb, population + " Pb");
    same(expected.Populations[p].SePb, curve.Populations[p].SePb, population + " Pb_se");
    same(expected.Populations[p].Private, curve.Populations[p].Private, population + " private");
  }
  same(expected.RT, curve.RT, "RT");
  same(expected.RS, curve.RS, "RS");
  same(expected.RST, curve.RST, "RST");
}

// The curve carried on beyond n holds the curve to n: both the same, bit for
// bit and warning for warning, as the two computed apart, from g = 1 and
// from g = n, with the end beyond, at or below n and n beyond every sample.
TEST_F(RarefactionCurveTest, TheCurveCarriedOnHoldsTheCurveToN) {
  std::mt19937 random(3103);
  for (int i = 0; i < 400; ++i) {
    SetWorkerThreads(1 + i % 3);
    InputTable table = RandomTable(random, i % 2 == 0);
    const int32_t n = table.RarefactionSize;
    const int32_t further = i % 5 == 0 ? n : std::uniform_int_distribution<int32_t>(std::max(n, 0), 3 * n + 5)(random);
    const int32_t from = i % 3 == 0 ? std::max(n, 1) : 1;
    const std::string what = "table " + std::to_string(i) + ", n " + std::to_string(n) + ", to " +
                             std::to_string(further) + ", from " + std::to_string(from);
    CarriedCurve curves;
    try {
      curves = ComputeCarriedCurve(table, further, from);
    } catch (const Exception&) {
      continue;  // a table whose sample sizes the run refuses
    }
    ExpectSameCurve(ComputeRarefactionCurve(table, from), curves.curve, what + ", to n");
    table.RarefactionSize = further;
    ExpectSameCurve(ComputeRarefactionCurve(table), curves.carried, what + ", carried on");
    if (HasFailure()) break;
  }
}

// The curve carried on for figures holds what they read, bit for bit the
// values of the whole carried curve: every Pb, RT, RS and RST; the private
// richness from `from` to n; the standard errors from `from` to n (a sample
// ending before `from` keeps the one at its end) and, beyond n, those of
// the populations chosen (numbers out of range are passed over). The
// chooser is shown n and the curve's Pb at every g. 1 to 3 threads.
TEST_F(RarefactionCurveTest, TheCurveCarriedForFiguresHoldsWhatTheyRead) {
  std::mt19937 random(2718);
  int checked = 0;
  for (int i = 0; i < 400; ++i) {
    SetWorkerThreads(1 + i / 3 % 3);
    const InputTable table = RandomTable(random, i % 2 == 0);
    const int32_t n = table.RarefactionSize;
    const int32_t further = std::uniform_int_distribution<int32_t>(std::max(n, 0), 3 * n + 5)(random);
    const int32_t from = i % 3 == 0 ? std::max(n, 1) : 1;
    const std::string what = "table " + std::to_string(i) + ", n " + std::to_string(n) + ", to " +
                             std::to_string(further) + ", from " + std::to_string(from);
    std::vector<int32_t> chosen;
    for (int32_t p = 0; p <= table.NbPop + 1; ++p) {
      if (random() % 3 == 0) chosen.push_back(p);
    }
    CarriedCurve whole;
    try {
      whole = ComputeCarriedCurve(table, further, from);
    } catch (const Exception&) {
      continue;  // a table whose sample sizes the run refuses
    }
    RarefactionCurve shown;
    int32_t shownN = -1;
    const CarriedCurve drawn =
        ComputeCarriedCurve(table, further, from, [&](const RarefactionCurve& carried, int32_t told) {
          shown = carried;
          shownN = told;
          return chosen;
        });
    ExpectSameCurve(whole.curve, drawn.curve, what + ", to n");
    RarefactionCurve expected = whole.carried;
    const int32_t detailEnd = std::max(n, 1);
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      PopulationCurve& population = expected.Populations[p];
      const bool isChosen = std::find(chosen.begin(), chosen.end(), p) != chosen.end();
      int32_t last = 0;  // the sample's last g up to n
      for (int32_t g = 1; g <= std::min(detailEnd, expected.LargestSize); ++g) last = population.Pb[g] ? g : last;
      for (int32_t g = 1; g <= expected.LargestSize; ++g) {
        if (g < from || g > detailEnd) population.Private[g].reset();
        if (!isChosen && (g > detailEnd || (g < from && g != last))) population.SePb[g].reset();
      }
      ASSERT_EQ(shown.Populations.size(), drawn.carried.Populations.size()) << what;
      for (int32_t g = 1; g <= expected.LargestSize; ++g) {
        const CurveValue &seen = shown.Populations[p].Pb[g], &kept = drawn.carried.Populations[p].Pb[g];
        EXPECT_TRUE(seen.has_value() == kept.has_value() && (!seen || SameBits(*seen, *kept))) << what;
      }
    }
    ExpectSameCurve(expected, drawn.carried, what + ", carried on for figures");
    EXPECT_EQ(std::max(n, 0), shownN) << what;
    ++checked;
    if (HasFailure()) break;
  }
  EXPECT_GT(checked, 300);
}

// Given the run's results, the curve takes its sample sizes from them: the
// same curves, bit for bit, as those that form the sizes again, from g = 1
// and from g = n, to n and carried on, at 1 to 3 threads.
TEST_F(RarefactionCurveTest, TheRunsSampleSizesGiveTheSameCurves) {
  std::mt19937 random(1618);
  int checked = 0;
  for (int i = 0; i < 200; ++i) {
    SetWorkerThreads(1 + i % 3);
    const InputTable table = RandomTable(random, i % 2 == 0);
    Results run;
    try {
      run = RunAnalysis(table);
    } catch (const Exception&) {
      continue;
    }
    const int32_t n = table.RarefactionSize;
    const int32_t from = i % 3 == 0 ? std::max(n, 1) : 1;
    const int32_t further = std::uniform_int_distribution<int32_t>(std::max(n, 0), 3 * n + 5)(random);
    const std::string what = "table " + std::to_string(i) + ", from " + std::to_string(from);
    ExpectSameCurve(ComputeRarefactionCurve(table, from), ComputeRarefactionCurve(table, from, &run), what);
    const CarriedCurve formed = ComputeCarriedCurve(table, further, from);
    const CarriedCurve taken = ComputeCarriedCurve(table, further, from, {}, &run);
    ExpectSameCurve(formed.curve, taken.curve, what + ", to n");
    ExpectSameCurve(formed.carried, taken.carried, what + ", carried on");
    ++checked;
    if (HasFailure()) break;
  }
  EXPECT_GT(checked, 100);
}

// At every g: Pb(1) is 1 within rounding for a population holding a gene,
// Pb never decreases, 0 <= private <= Pb (both exactly, as the sums are
// rounded alike), the standard error is not negative and 0 at g = 1 and at
// the whole sample, and the values do not depend on the number of threads.
TEST_F(RarefactionCurveTest, PropertiesAtEverySize) {
  std::mt19937 random(1971);
  int populations = 0;
  for (int i = 0; i < 300; ++i) {
    InputTable table = RandomTable(random, true);
    table.RarefactionSize = std::uniform_int_distribution<int32_t>(1, 60)(random);
    SetWorkerThreads(1);
    const RarefactionCurve single = ComputeRarefactionCurve(table);
    SetWorkerThreads(3);
    const RarefactionCurve curve = ComputeRarefactionCurve(table);
    const int32_t n = curve.LargestSize;
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      const PopulationCurve& c = curve.Populations[p];
      for (int32_t g = 1; g <= n; ++g) {
        const std::string where = "table " + std::to_string(i) + ", population " +
                                  std::to_string(p) + ", g = " + std::to_string(g);
        for (auto values : {&PopulationCurve::Pb, &PopulationCurve::SePb, &PopulationCurve::Private}) {
          const CurveValue& a = (c.*values)[g];
          const CurveValue& b = (single.Populations[p].*values)[g];
          EXPECT_TRUE(a.has_value() == b.has_value() && (!a || SameBits(*a, *b))) << where;
        }
        if (!c.Pb[g]) continue;
        if (g == 1) {
          EXPECT_NEAR(1.0, *c.Pb[1], table.NbAll * 0x1p-52) << where;
          ++populations;
        } else {
          EXPECT_GE(*c.Pb[g], *c.Pb[g - 1]) << where;
        }
        EXPECT_GE(*c.SePb[g], 0.0) << where;
        // A subsample of one gene, or of the whole sample, has one richness.
        double size = 0;
        for (int32_t a = 1; a <= table.NbAll; ++a) size += table.Counts[a][p];
        if (g == 1 || g == size) {
          EXPECT_EQ(0.0, *c.SePb[g]) << where;
        }
        if (c.Private[g]) {
          EXPECT_GE(*c.Private[g], 0.0) << where;
          EXPECT_LE(*c.Private[g], *c.Pb[g]) << where;
        }
      }
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(populations, 1000);
}

mpz_class Binomial(long n, long k) {
  mpz_class result;
  mpz_bin_uiui(result.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
  return result;
}

// The probability that none of `count` genes is among g drawn from `size`:
// C(size - count, g) / C(size, g).
mpq_class Absence(long size, long count, long g) {
  if (size - count < g) return 0;
  mpq_class q(Binomial(size - count, g), Binomial(size, g));
  q.canonicalize();
  return q;
}

// Variance of the number of alleles among g genes of population p, allele
// by allele and pair by pair.
mpq_class ExactVariance(const std::vector<std::vector<long>>& counts, std::size_t p, long size, long g) {
  mpq_class variance = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const mpq_class qi = Absence(size, counts[i][p], g);
    variance += qi * (1 - qi);
    for (std::size_t j = i + 1; j < counts.size(); ++j) {
      const mpq_class qj = Absence(size, counts[j][p], g);
      variance += 2 * (Absence(size, counts[i][p] + counts[j][p], g) - qi * qj);
    }
  }
  return variance;
}

mpq_class ExactPrivate(const std::vector<std::vector<long>>& counts, const std::vector<long>& sizes,
                       std::size_t p, long g) {
  mpq_class richness = 0;
  for (const std::vector<long>& allele : counts) {
    mpq_class term = 1 - Absence(sizes[p], allele[p], g);
    for (std::size_t q = 0; q < sizes.size(); ++q) {
      if (q != p) term *= Absence(sizes[q], allele[q], g);
    }
    richness += term;
  }
  return richness;
}

// Tolerance against the exact values, on tables of at most 12 alleles and g
// at most 60. The private richness uses the run's absence products, each
// factor rounded to double: relative error below g * 2^-53 (7e-15) per
// product, times at most 12 terms of at most 1. The variance is computed in
// extended precision and is a difference of sums of up to 12^2 / 2 terms
// of at most 1, each with a relative error below 60 * 2^-64: some 1e-16,
// and the standard error is stored to double. 1e-12 leaves a wide margin
// above both and is far below any error of a wrong formula.
constexpr double kExactTolerance = 1e-12;

TEST_F(RarefactionCurveTest, StandardErrorAndPrivateRichnessAgainstExactValues) {
  std::mt19937 random(1975);
  int compared = 0;
  double largestVarianceError = 0, largestPrivateError = 0;
  for (int i = 0; i < 150; ++i) {
    InputTable table = RandomTable(random, true);
    table.RarefactionSize = std::uniform_int_distribution<int32_t>(1, 40)(random);
    const std::size_t alleles = static_cast<std::size_t>(table.NbAll);
    const std::size_t populations = static_cast<std::size_t>(table.NbPop);
    std::vector<std::vector<long>> counts(alleles, std::vector<long>(populations));
    std::vector<long> sizes(populations, 0);
    for (std::size_t a = 0; a < alleles; ++a) {
      for (std::size_t p = 0; p < populations; ++p) {
        counts[a][p] = static_cast<long>(table.Counts[a + 1][p + 1]);
        sizes[p] += counts[a][p];
      }
    }
    const RarefactionCurve curve = ComputeRarefactionCurve(table);
    for (std::size_t p = 0; p < populations; ++p) {
      const PopulationCurve& c = curve.Populations[p + 1];
      for (long g = 1; g <= curve.LargestSize; ++g) {
        const std::string where = "table " + std::to_string(i) + ", population " +
                                  std::to_string(p + 1) + ", g = " + std::to_string(g);
        ASSERT_EQ(g <= sizes[p], c.SePb[g].has_value()) << where;
        if (!c.SePb[g]) continue;
        const double variance = ExactVariance(counts, p, sizes[p], g).get_d();
        const double error = std::fabs(*c.SePb[g] * *c.SePb[g] - variance);
        EXPECT_LE(error, kExactTolerance) << where << ": variance " << variance;
        largestVarianceError = std::max(largestVarianceError, error);
        ++compared;
        if (!c.Private[g]) continue;
        const double exact = ExactPrivate(counts, sizes, p, g).get_d();
        EXPECT_NEAR(exact, *c.Private[g], kExactTolerance) << where;
        largestPrivateError = std::max(largestPrivateError, std::fabs(exact - *c.Private[g]));
      }
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(compared, 1000);
  std::cout << "largest error: variance " << largestVarianceError << ", private "
            << largestPrivateError << '\n';
}

// Tables with a closed form for the private richness. Rows are alleles,
// columns populations.
TEST_F(RarefactionCurveTest, PrivateRichnessClosedForms) {
  // Population 1 holds only alleles of its own: its private richness is
  // the sum of their presence probabilities, which is its Pb, bit for bit.
  const RarefactionCurve own = ComputeRarefactionCurve(
      TableData({{3, 0, 0}, {5, 0, 0}, {0, 4, 2}, {0, 2, 6}}, 6));
  for (int32_t g = 1; g <= 6; ++g) {
    const PopulationCurve& first = own.Populations[1];
    EXPECT_TRUE(SameBits(*first.Pb[g], *first.Private[g])) << "g = " << g;
    EXPECT_LT(*own.Populations[2].Private[g], *own.Populations[2].Pb[g]) << "g = " << g;
  }
  // At g = 6 population 2 is sampled whole; allele 4 is surely among 6 of
  // the 8 genes of population 3, allele 3 absent with probability
  // C(6, 6) / C(8, 6) = 1/28.
  EXPECT_NEAR(1.0 / 28, *own.Populations[2].Private[6], 1e-15);

  // Allele 1 is private to population 1; allele 2 is everywhere, and at
  // g = 4 surely found in populations 2 and 3 (4 genes each): the private
  // richness of population 1 is the presence probability of allele 1,
  // 1 - C(5, 4) / C(8, 4) = 13/14.
  const RarefactionCurve single = ComputeRarefactionCurve(TableData({{3, 0, 0}, {5, 4, 4}}, 4));
  EXPECT_NEAR(13.0 / 14, *single.Populations[1].Private[4], 1e-15);
  EXPECT_EQ(0.0, *single.Populations[2].Private[4]);

  // Every allele everywhere, every sample of 6 genes: at g = 6 each sample is
  // taken whole, so no allele is found in one sample only. Below, an allele
  // may be missed by the other samples.
  const RarefactionCurve shared = ComputeRarefactionCurve(TableData({{2, 3, 1}, {4, 3, 5}}, 6));
  for (int32_t p = 1; p <= 3; ++p) {
    EXPECT_EQ(0.0, *shared.Populations[p].Private[6]) << "population " << p;
    EXPECT_GT(*shared.Populations[p].Private[2], 0.0) << "population " << p;
  }
}

// Where values are missing: population 2 holds 5 genes, population 3 none,
// with n = 7; the pooled sample holds 18 genes.
TEST_F(RarefactionCurveTest, NoValuesWhereASampleIsSmallerThanG) {
  const InputTable table = TableData({{3, 1, 0}, {4, 2, 0}, {1, 2, 0}, {5, 0, 0}}, 7);
  const RarefactionCurve curve = ComputeRarefactionCurve(table);
  ASSERT_EQ(7, curve.LargestSize);
  for (int32_t g = 1; g <= 7; ++g) {
    const std::string where = "g = " + std::to_string(g);
    EXPECT_TRUE(curve.Populations[1].Pb[g] && curve.Populations[1].SePb[g]) << where;
    EXPECT_EQ(g <= 5, curve.Populations[2].Pb[g].has_value()) << where;
    EXPECT_EQ(g <= 5, curve.Populations[2].SePb[g].has_value()) << where;
    EXPECT_FALSE(curve.Populations[3].Pb[g]) << where;
    EXPECT_FALSE(curve.Populations[3].SePb[g]) << where;
    // Private richness and RS compare every population at g.
    for (int32_t p = 1; p <= 3; ++p) EXPECT_FALSE(curve.Populations[p].Private[g]) << where;
    EXPECT_FALSE(curve.RS[g]) << where;
    EXPECT_FALSE(curve.RST[g]) << where;
    EXPECT_TRUE(curve.RT[g]) << where;
  }
  EXPECT_EQ((std::vector<std::string>{
                "the sample of population 2 is smaller than g = 6: no values for it from there on",
                "the sample of population 3 is smaller than g = 1: no values for it from there on"}),
            curve.Warnings);

  // A pooled sample smaller than n: halves round to the even 0, so the
  // pooled sample holds 4 genes and population 1 holds 5.
  const RarefactionCurve pooled =
      ComputeRarefactionCurve(TableData({{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {4, 0, 0}}, 5));
  EXPECT_TRUE(pooled.RT[4]);
  EXPECT_FALSE(pooled.RT[5]);
  EXPECT_TRUE(pooled.Populations[1].Pb[5]);
  EXPECT_EQ("the pooled sample is smaller than g = 5: no RT or RST from there on",
            pooled.Warnings.back());

  // n beyond every sample: the curve stops at the largest.
  const RarefactionCurve beyond = ComputeRarefactionCurve(TableData({{3, 1, 2}, {4, 2, 1}}, 1000));
  EXPECT_EQ(13, beyond.LargestSize);
  EXPECT_EQ(14u, beyond.RT.size());
  EXPECT_TRUE(beyond.RT[13]);
  EXPECT_EQ("no sample is as large as n = 1000: the curve stops at g = 13", beyond.Warnings.front());
}

// RST = (RT - RS) / (RT - 1) has no value where RT is 1: at g = 1, and at
// every g when one allele makes up the pooled sample.
TEST_F(RarefactionCurveTest, NoRstWhereRtIsOne) {
  const RarefactionCurve curve = ComputeRarefactionCurve(testing::ThreeByThree());
  EXPECT_TRUE(curve.RS[1] && curve.RT[1]);
  EXPECT_FALSE(curve.RST[1]);
  EXPECT_TRUE(curve.RST[2]);

  const RarefactionCurve one = ComputeRarefactionCurve(TableData({{3, 2, 4}, {0, 0, 0}}, 2));
  for (int32_t g = 1; g <= 2; ++g) {
    EXPECT_EQ(1.0, *one.RT[g]);
    EXPECT_EQ(1.0, *one.RS[g]);
    EXPECT_FALSE(one.RST[g]);
  }
}

// The worked table (rows alleles, columns populations) 2 0 1 / 1 3 1 /
// 1 1 0 at n = 2: Pb 11/6, 3/2, 2; RT 76/45, RST -4/31.
TEST_F(RarefactionCurveTest, WorkedTable) {
  const RarefactionCurve curve = ComputeRarefactionCurve(testing::ThreeByThree());
  EXPECT_DOUBLE_EQ(11.0 / 6, *curve.Populations[1].Pb[2]);
  EXPECT_DOUBLE_EQ(1.5, *curve.Populations[2].Pb[2]);
  EXPECT_DOUBLE_EQ(2.0, *curve.Populations[3].Pb[2]);
  EXPECT_DOUBLE_EQ(76.0 / 45, *curve.RT[2]);
  EXPECT_NEAR(-4.0 / 31, *curve.RST[2], 1e-14);  // RT - 1 cancels
  // Population 1 (genes A A B C), g = 2: of the 6 pairs of genes, 1 holds
  // one allele and 5 hold two, so the variance is 1/6 + 4 * 5/6 - (11/6)^2
  // = 5/36.
  EXPECT_NEAR(std::sqrt(5.0 / 36), *curve.Populations[1].SePb[2], 1e-15);
}

}  // namespace
}  // namespace vantrel
