// The analysis stages on worked examples, their failures, and a comparison
// with an exact rational computation of the same formulas on random tables.
#include <gmpxx.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string_view>

#include "TestSupport.h"
#include "analysis/Statistics.h"
#include "base/Errors.h"
#include "base/MemoryGuard.h"
#include "analysis/RunSequence.h"
#include "analysis/Stages.h"
#include "report/TextFields.h"

namespace vantrel {
namespace {

using testing::ThreeByThree;
using testing::ThreePopulationsTwoAlleles;
using testing::TableData;

// The last stage to run, by its name in the run sequence.
constexpr const char* kSampleSizes = "ComputeSampleSizes";
constexpr const char* kRarefied = "RarefyPopulations";
constexpr const char* kFrequencies = "CountsToFrequencies";
constexpr const char* kRarefiedTotal = "RarefyTotal";
constexpr const char* kRichnessWithout = "RarefyWithoutPopulation";
constexpr const char* kGeneDiversity = "ComputeGeneDiversity";
constexpr const char* kPairDiversity = "ComputePairDiversity";
constexpr const char* kAllStages = "ComputeHkVariance";

// Creates the result arrays and runs the literal stages of the run sequence
// up to and including the named one.
AnalysisData& RunStages(AnalysisData& data, const char* last) {
  std::size_t end = 1;
  while (end <= std::size(kRunSequence) && std::string_view(kRunSequence[end - 1].name) != last) ++end;
  EXPECT_LE(end, std::size(kRunSequence)) << last;
  data.CreateResultArrays();
  for (std::size_t i = 0; i < end; ++i) kRunSequence[i].Run(data, Engine::Literal);
  return data;
}

// Rounding errors of a few units in the last place, grown by at most a
// cancellation such as Pbt - 1.
constexpr double kTolerance = 1e-13;

// Compares a vector over populations (or alleles) from index 1.
void ExpectValues(const std::vector<double>& expected, const std::vector<double>& actual,
                  const char* name) {
  ASSERT_EQ(expected.size() + 1, actual.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i], actual[i + 1], kTolerance) << name << "[" << i + 1 << "]";
  }
  EXPECT_EQ(0.0, actual[0]) << name << "[0] is never used";
}

// Compares a matrix given as one row per population (alleles in order).
template <typename T>
void ExpectByPopulation(const std::vector<std::vector<double>>& expected, const Matrix<T>& actual,
                        const char* name) {
  for (std::size_t p = 0; p < expected.size(); ++p) {
    for (std::size_t a = 0; a < expected[p].size(); ++a) {
      EXPECT_NEAR(expected[p][a], static_cast<double>(actual[a + 1][p + 1]), kTolerance)
          << name << "[" << a + 1 << "][" << p + 1 << "]";
    }
  }
}

TEST(SampleSizes, WorkedExample) {
  AnalysisData data = ThreeByThree();
  RunStages(data, kSampleSizes);
  ExpectValues({4, 4, 2}, data.N, "N");
  ExpectValues({3, 2, 2}, data.NAll, "NAll");
  EXPECT_EQ(10, data.Tot);
  EXPECT_EQ((Itens1{0, 3, 5, 2}), data.AlleleTotal);
  RunStages(data, kFrequencies);
  ExpectByPopulation({{0.5, 0.25, 0.25}, {0, 0.75, 0.25}, {0.5, 0.5, 0}}, data.Counts, "frequency");
}

TEST(SampleSizes, RoundsEachCountHalvesToEven) {
  struct Case {
    std::initializer_list<std::initializer_list<double>> counts;
    double firstN, firstNAll;
    int32_t tot;
    Itens1 alleleTotal;
  } cases[] = {
      {{{2.5, 1, 1}, {3.5, 1, 1}}, 6, 2, 10, {0, 4, 6}},      // 2 + 4
      {{{1.5, 1, 1}, {1.5, 1, 1}}, 3, 2, 8, {0, 4, 4}},       // 2 + 2, though N is 3
      {{{0.3, 1, 1}, {-1, 2, 2}}, -0.7, 2, 5, {0, 2, 3}},     // 0.3 is present but adds 0
      {{{-0.0, 1, 1}, {2, 2, 2}}, 2, 1, 8, {0, 2, 6}},        // a negative zero is absent
  };
  for (const Case& c : cases) {
    AnalysisData data = TableData(c.counts, 2);
    RunStages(data, kSampleSizes);
    EXPECT_DOUBLE_EQ(c.firstN, data.N[1]);
    EXPECT_EQ(c.firstNAll, data.NAll[1]);
    EXPECT_EQ(c.tot, data.Tot);
    EXPECT_EQ(c.alleleTotal, data.AlleleTotal);
  }
}

TEST(SampleSizes, Failures) {
  AnalysisData zeros = TableData({{0, 0, 0}, {0, 0, 0}}, 2);
  EXPECT_THROW_MSG(RunStages(zeros, kSampleSizes), EOutOfRange, "Tot");
  EXPECT_EQ(Itens1(3, 0), zeros.AlleleTotal);
  AnalysisData small = TableData({{0.4, 0.4, 0.4}, {0.4, 0.4, 0.4}}, 2);
  EXPECT_THROW_MSG(RunStages(small, kSampleSizes), EOutOfRange, "Tot");
  EXPECT_DOUBLE_EQ(0.8, small.N[1]);
  AnalysisData huge = TableData({{2e9, 2e9, 1}, {1, 1, 1}}, 2);
  EXPECT_THROW_MSG(RunStages(huge, kSampleSizes), EIntOverflow,
                   "Integer overflow: Tot is beyond the 32-bit range");
  AnalysisData tooBig = TableData({{3e9, 1, 1}, {1, 1, 1}}, 2);
  EXPECT_THROW_MSG(RunStages(tooBig, kSampleSizes), EIntOverflow,
                   "Integer overflow: Tot is beyond the 32-bit range");
  // An empty population among full ones: 0 / 0 when the counts become
  // frequencies.
  AnalysisData empty = TableData({{0, 2, 1}, {0, 1, 1}}, 2);
  EXPECT_THROW(RunStages(empty, kFrequencies), EInvalidOp);
}

TEST(Rarefaction, WorkedExample) {
  AnalysisData data = ThreeByThree();
  RunStages(data, kRarefiedTotal);
  ExpectByPopulation({{1.0 / 6, 0.5, 0.5}, {1, 0, 0.5}, {0, 0, 1}}, data.AbsentProb, "AbsentProb");
  EXPECT_EQ(1.0, data.AbsentProb[1][2]) << "a count of 0 is absent for certain";
  EXPECT_EQ(1.0, data.AbsentProb[3][3]) << "n equal to N - c goes to the product";
  ExpectValues({11.0 / 6, 1.5, 2}, data.Pb, "Pb");
  EXPECT_DOUBLE_EQ(16.0 / 9, data.RS);
  ExpectValues({7.0 / 15, 2.0 / 9, 28.0 / 45}, data.AbsentProbTot, "AbsentProbTot");
  EXPECT_DOUBLE_EQ(76.0 / 45, data.Pbt);
  EXPECT_NEAR(-4.0 / 31, data.RST, kTolerance);
}

TEST(Rarefaction, SubsampleSizes) {
  // n above every sample: every allele counts in full.
  AnalysisData large = ThreeByThree();
  large.RarefactionSize = 11;
  RunStages(large, kRarefiedTotal);
  ExpectValues({3, 3, 3}, large.Pb, "Pb");
  EXPECT_EQ(3.0, large.Pbt);
  EXPECT_EQ(0.0, large.RST);
  // n = 1 and n <= 0 both apply the first factor only.
  for (int32_t n : {1, 0, -5}) {
    AnalysisData data = ThreeByThree();
    data.RarefactionSize = n;
    RunStages(data, kRarefied);
    EXPECT_DOUBLE_EQ(1.0, data.Pb[1]) << n;
    EXPECT_DOUBLE_EQ(1.0 - 0.5, data.AbsentProb[1][1]) << n;
  }
  // An allele with total 0 adds exactly nothing to Pbt.
  AnalysisData absent = TableData({{2, 1, 1}, {0, 0, 0}, {1, 3, 1}}, 2);
  RunStages(absent, kRarefiedTotal);
  EXPECT_EQ(1.0, absent.AbsentProbTot[2]);
}

TEST(Rarefaction, Failures) {
  AnalysisData single = TableData({{2, 1, 1}, {0, 0, 0}}, 2);
  EXPECT_THROW_MSG(RunStages(single, kRarefiedTotal), EOutOfRange, "Pbt");
  AnalysisData oneAllele = TableData({{2, 1, 1}}, 2);
  EXPECT_THROW_MSG(RunStages(oneAllele, kRarefiedTotal), EOutOfRange, "Pbt");
  AnalysisData emptyAtZero = TableData({{0, 2, 1}, {0, 1, 1}}, 0);
  EXPECT_THROW_MSG(RunStages(emptyAtZero, kRarefied), EOutOfRange, "Nkk");
  // With n >= 1 the empty population passes (every allele gets 0 there) and
  // the run fails later on 0 / 0.
  AnalysisData emptyAtOne = TableData({{0, 2, 1}, {0, 1, 1}}, 1);
  RunStages(emptyAtOne, kRarefied);
  EXPECT_EQ(2.0, emptyAtOne.Pb[1]);
  // Negative counts can put a zero among the divisors N - k.
  AnalysisData negative = TableData({{4, 2, 1}, {-2, 1, 1}}, 4);  // N = 2 for n = 4
  EXPECT_THROW_MSG(RunStages(negative, kRarefied), EOutOfRange, "Nkkj");
}

TEST(RichnessWithout, WorkedExample) {
  AnalysisData data = ThreeByThree();
  RunStages(data, kRarefiedTotal);
  const RichnessWithout work = ComputeRichnessWithout(data);
  ExpectByPopulation({{0.25, 0.625, 0.125}, {0.5, 0.375, 0.125}, {0.25, 0.5, 0.25}},
                     work.MeanFreqWithout, "MeanFreqWithout");
  ExpectValues({6, 6, 8}, work.Tot2, "Tot2");
  ExpectByPopulation({{2, 4, 1}, {3, 2, 1}, {2, 4, 2}}, work.AlleleTotalWithout,
                     "AlleleTotalWithout");
  ExpectByPopulation({{2.0 / 5, 1.0 / 15, 2.0 / 3}, {1.0 / 5, 2.0 / 5, 2.0 / 3},
                      {15.0 / 28, 3.0 / 14, 15.0 / 28}},
                     work.AbsentProbWithout, "AbsentProbWithout");
  ExpectValues({28.0 / 15, 26.0 / 15, 12.0 / 7}, work.PbtWithout, "PbtWithout");
  RarefyWithoutPopulation(data);
  ExpectValues({-8.0 / 31, -2.0 / 31, -8.0 / 217}, data.Crt, "Crt");
  ExpectValues({5.0 / 124, -25.0 / 124, 5.0 / 31}, data.Crs, "Crs");
  ExpectValues({-37.0 / 124, 17.0 / 124, -43.0 / 217}, data.Crd, "Crd");
  EXPECT_NEAR(0.0, data.Crs[1] + data.Crs[2] + data.Crs[3], 1e-15);
}

TEST(RichnessWithout, SmallPoolsAndAbsentAlleles) {
  // Without population 1 only 2 genes remain: fewer than n = 3.
  AnalysisData data = TableData({{9, 1, 0}, {9, 0, 1}, {0, 0, 0}}, 3);
  RunStages(data, kRarefiedTotal);
  const RichnessWithout work = ComputeRichnessWithout(data);
  EXPECT_EQ(3.0, work.PbtWithout[1]);
  // The third allele is absent everywhere: its expected count is 0 and it adds
  // exactly 0 where n does not exceed the pool.
  EXPECT_EQ(1.0, work.AbsentProbWithout[3][2]);
}

TEST(RichnessWithout, Failures) {
  // Fractional counts: the rounded total equals N of the first population, so
  // the pool without it is empty; with n <= 0 its product starts on a zero
  // size.
  AnalysisData emptyPool = TableData({{3, 2, 0.4}, {1, 0.4, 0.4}, {0, -2, 0.4}}, 0);
  EXPECT_THROW_MSG(RunStages(emptyPool, kRichnessWithout), EOutOfRange, "Tot2kk");
  // A negative expected count puts a zero among the divisors Tot2 - k.
  AnalysisData negative = TableData({{2, -2, 0, -1}, {0, 4, 0, 2}, {4, 3, -1, -2}}, 5);
  EXPECT_THROW_MSG(RunStages(negative, kRichnessWithout), EOutOfRange, "Tot2kkj");
}

TEST(GeneDiversity, WorkedExample) {
  AnalysisData data = ThreePopulationsTwoAlleles();
  RunStages(data, kRichnessWithout);
  const GeneDiversityWork work = ComputeGeneDiversity(data);
  ExpectValues({0.5, 0.5}, work.MeanFreq, "MeanFreq");
  ExpectValues({0, 0.5, 0.5}, work.SumSqDev, "SumSqDev");
  EXPECT_DOUBLE_EQ(0.5, work.SumMeanFreq2);
  EXPECT_DOUBLE_EQ(0.5, work.PairIdentity[1][2]);
  EXPECT_DOUBLE_EQ(0.5, work.PairIdentity[3][1]);
  EXPECT_EQ(0.0, work.PairIdentity[2][3]);
  ExpectValues({0.5, 1, 1}, data.SumP2, "SumP2");
  EXPECT_DOUBLE_EQ(10, data.MeanN);
  EXPECT_DOUBLE_EQ(10, data.HarmonicN);
  ExpectValues({5.0 / 9, 0, 0}, data.Hk, "Hk");
  EXPECT_DOUBLE_EQ(5.0 / 27, data.hS);
  EXPECT_DOUBLE_EQ(2.0 / 3, data.hT);
  EXPECT_DOUBLE_EQ(13.0 / 18, data.Gst);
  ExpectValues({1, 0.5, 0.5}, data.HtWithout, "HtWithout");
  ExpectValues({0, 5.0 / 18, 5.0 / 18}, data.HsWithout, "HsWithout");
  ExpectValues({-0.5, 0.25, 0.25}, data.Ct, "Ct");
  ExpectValues({5.0 / 18, -5.0 / 36, -5.0 / 36}, data.Cs, "Cs");
  ExpectValues({-7.0 / 9, 7.0 / 18, 7.0 / 18}, data.Cd, "Cd");
}

TEST(GeneDiversity, PrivateAndSharedAlleles) {
  AnalysisData privateAlleles = TableData({{4, 0, 0}, {0, 3, 0}, {0, 0, 2}}, 2);
  RunStages(privateAlleles, kGeneDiversity);
  ExpectValues({0, 0, 0}, privateAlleles.Hk, "Hk");
  EXPECT_EQ(0.0, privateAlleles.hS);
  EXPECT_DOUBLE_EQ(1.0, privateAlleles.hT);
  EXPECT_DOUBLE_EQ(1.0, privateAlleles.Gst);
  ExpectValues({1, 1, 1}, privateAlleles.HtWithout, "HtWithout");
  ExpectValues({0, 0, 0}, privateAlleles.Ct, "Ct");
  // The same frequencies everywhere with N = 2: Gst = -1, nothing clamped.
  AnalysisData shared = TableData({{1, 1, 1}, {1, 1, 1}}, 2);
  RunStages(shared, kPairDiversity);
  ExpectValues({1, 1, 1}, shared.Hk, "Hk");
  EXPECT_DOUBLE_EQ(0.5, shared.hT);
  EXPECT_DOUBLE_EQ(-1.0, shared.Gst);
  ExpectValues({0.5, 0.5, 0.5}, shared.DHt, "DHt");
  ExpectValues({1, 1, 1}, shared.DHs, "DHs");
  ExpectValues({-1, -1, -1}, shared.DGst, "DGst");
}

TEST(GeneDiversity, HsIsTheMeanOfTheStoredHk) {
  // Populations (15, 18), (24, 12), (9, 13), (0, 23) rarefied to 2: Hk is
  // 45/88, 16/35, 39/77 and 0, so hS is exactly 59/160 = 0.36875, a half in
  // the report's fourth decimal. The mean of the stored Hk lands on the double
  // nearest to it, printed 0.3688; a mean of the unrounded Hk lands one
  // below, printed 0.3687.
  AnalysisData data = TableData({{15, 24, 9, 0}, {18, 12, 13, 23}}, 2);
  RunStages(data, kGeneDiversity);
  double hS = 0;
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    hS = static_cast<double>(Extended{data.Hk[p]} / data.NbPop + hS);
  }
  EXPECT_EQ(hS, data.hS);
  EXPECT_EQ(0.36875, data.hS);
  EXPECT_EQ("0.3688", RealField(data.hS, 1, 4));
}

TEST(GeneDiversity, Failures) {
  // One single allele everywhere: hT is exactly 0 and Gst divides 0 by 0.
  AnalysisData monomorphic = TableData({{4, 3, 2}, {0, 0, 0}}, 20);
  EXPECT_THROW(RunStages(monomorphic, kGeneDiversity), EInvalidOp);
  EXPECT_EQ(0.0, monomorphic.hT);
  // A single gene: N / (N - 1) divides by zero.
  AnalysisData singleGene = TableData({{1, 3, 2}, {0, 1, 2}}, 20);
  EXPECT_THROW(RunStages(singleGene, kGeneDiversity), EZeroDivide);
}

TEST(PairDiversity, WorkedExample) {
  AnalysisData data = ThreePopulationsTwoAlleles();
  RunStages(data, kPairDiversity);
  const Rtens4 meanFreqWithout = MeanFrequencyWithout(data);
  ExpectByPopulation({{0.5, 0.5}, {0.25, 0.75}, {0.75, 0.25}}, meanFreqWithout, "MeanFreqWithout");
  ExpectValues({0.5, 0.75, 0.75}, data.DHt, "DHt");
  ExpectValues({5.0 / 18, 5.0 / 36, 5.0 / 36}, data.DHs, "DHs");
  ExpectValues({4.0 / 9, 22.0 / 27, 22.0 / 27}, data.DGst, "DGst");
}

TEST(PairDiversity, ZeroDiversityIsOutOfRange) {
  // One allele everywhere: the pool of the others holds only that allele.
  AnalysisData data = TableData({{4, 3, 2}, {0, 0, 0}}, 2);
  RunStages(data, kFrequencies);
  EXPECT_THROW_MSG(ComputePairDiversity(data), EOutOfRange, "DHtkk");
  ExpectValues({0, 0, 0}, data.DHt, "DHt");
}

TEST(HkVariance, Examples) {
  struct Case {
    std::vector<double> frequencies;
    double n;
    double variance;
  } cases[] = {
      {{1, 0, 0}, 7, 0},  // monomorphic: exactly 0
      {{0.5, 0.5}, 2, 0.25},
      {{0.5, 0.3, 0.2}, 10, static_cast<double>(0.4852L * 2 / 90)},
      {{0.5, 0.5}, 0.5, -2},  // a fractional sample size below 1
  };
  for (const Case& c : cases) {
    AnalysisData data;
    data.NbAll = static_cast<int32_t>(c.frequencies.size());
    data.NbPop = 1;
    data.Counts = Rtens4(c.frequencies.size() + 1, 2);
    data.CreateResultArrays();
    double sumP2 = 0;
    for (std::size_t a = 0; a < c.frequencies.size(); ++a) {
      data.Counts[a + 1][1] = c.frequencies[a];
      sumP2 += c.frequencies[a] * c.frequencies[a];
    }
    data.N[1] = c.n;
    data.SumP2[1] = sumP2;
    ComputeHkVariance(data);
    if (c.variance == 0) {
      EXPECT_EQ(0.0, data.VarHk[1]);
    } else {
      EXPECT_NEAR(c.variance, data.VarHk[1], 1e-15) << c.n;
    }
  }
}

TEST(RunSequence, RunsAreIndependentOfEachOther) {
  const InputTable table = ThreeByThree();
  const Results first = RunAnalysis(table, Engine::Literal);
  // A failed run, then the same table again: the results are the same, and
  // no run changes the table it was given.
  EXPECT_THROW(RunAnalysis(TableData({{0, 2, 1}, {0, 1, 1}}, 2), Engine::Literal), EInvalidOp);
  const Results second = RunAnalysis(table, Engine::Literal);
  EXPECT_EQ(ThreeByThree().Counts, table.Counts);
  for (const auto& field : kPopulationFields) {
    EXPECT_EQ(first.*field.member, second.*field.member) << field.name;
  }
  for (const TotalStatistic& total : kTotalStatistics) EXPECT_EQ(total.of(first), total.of(second)) << total.name;
  EXPECT_EQ((std::vector<std::string>{"", "1", "2", "3"}), first.PopulationNames);
}

// The memory guard sizes the engine that will run. A table of one allele
// and as many populations as the literal engine's square of pair identities
// just does not fit in this machine's memory: the fast engine (a triangle of
// floats' worth) is let through and the literal one refused, naming its need.
TEST(RunSequence, MemoryGuardSizesTheChosenEngine) {
  const double machine = MachineMemory();
  int32_t low = 1, high = INT32_MAX - 1;  // literal need fits at low, not at high
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    (RunNeed(1, middle, 1, Engine::Literal) > machine ? high : low) = middle;
  }
  for (int workers : {1, 2, 3}) {
    ASSERT_LE(RunNeed(1, high, workers, Engine::Fast), machine) << workers;
    EXPECT_NO_THROW(EnsureRunFits(1, high, workers, Engine::Fast)) << workers;
    EXPECT_NO_THROW(EnsureRunFits(1, low, workers, Engine::Literal)) << workers;
    try {
      EnsureRunFits(1, high, workers, Engine::Literal);
      ADD_FAILURE() << "the literal engine's need was let through";
    } catch (const EOutOfMemory& refused) {
      const std::string need = std::to_string(static_cast<unsigned long long>(
          RunNeed(1, high, workers, Engine::Literal) / (1 << 20)));
      EXPECT_NE(std::string(refused.what()).find("need about " + need + " MiB"), std::string::npos)
          << refused.what();
    }
  }
}

TEST(RunSequence, StagesInTheirFixedOrder) {
  std::vector<std::string> names;
  for (const StageStep& stage : kRunSequence) names.push_back(stage.name);
  EXPECT_EQ((std::vector<std::string>{"ResetTotals", "ComputeSampleSizes", "RarefyPopulations",
                                      "CountsToFrequencies", "RarefyTotal",
                                      "RarefyWithoutPopulation", "ComputeGeneDiversity",
                                      "ComputePairDiversity", "ComputeHkVariance"}),
            names);
}

// The same formulas in exact rational arithmetic, from the whole-number
// counts, for a table whose expected counts without each population are not
// halves (where rounding would depend on the last bit).
struct ExactResults {
  std::vector<mpq_class> N, Hk, Pb, Crt, Crs, DHt, DHs, Ct, Cs, VarHk;
  mpq_class hS, hT, RS, Pbt, RST;
  bool halfTie = false;     // an expected count is exactly a half
  bool degenerate = false;  // Pbt is exactly 1 or hT exactly 0
};

mpq_class AbsenceProbability(const mpq_class& size, const mpq_class& count, int n) {
  if (mpq_class(n) > size - count) return 0;
  mpq_class product = (size - count) / size;
  for (int k = 1; k < n; ++k) product = product * (size - count - k) / (size - k);
  return product;
}

ExactResults ExactAnalysis(const std::vector<std::vector<int>>& counts, int n) {
  const std::size_t alleles = counts.size(), populations = counts[0].size();
  const mpq_class pops(static_cast<long>(populations));
  ExactResults r;
  r.N.assign(populations, 0);
  long tot = 0;
  for (std::size_t p = 0; p < populations; ++p) {
    for (std::size_t a = 0; a < alleles; ++a) r.N[p] += counts[a][p];
  }
  for (const mpq_class& size : r.N) tot += size.get_num().get_si();
  auto f = [&](std::size_t a, std::size_t p) -> mpq_class { return mpq_class(counts[a][p]) / r.N[p]; };
  // Rarefied richness.
  r.Pb.assign(populations, 0);
  for (std::size_t p = 0; p < populations; ++p) {
    for (std::size_t a = 0; a < alleles; ++a) r.Pb[p] += 1 - AbsenceProbability(r.N[p], counts[a][p], n);
    r.RS += r.Pb[p] / pops;
  }
  for (std::size_t a = 0; a < alleles; ++a) {
    long total = 0;
    for (std::size_t p = 0; p < populations; ++p) total += counts[a][p];
    r.Pbt += 1 - AbsenceProbability(tot, total, n);
  }
  if (r.Pbt == 1) {
    r.degenerate = true;
    return r;
  }
  r.RST = (r.Pbt - r.RS) / (r.Pbt - 1);
  for (std::size_t p = 0; p < populations; ++p) {
    const mpq_class pool = tot - r.N[p];
    mpq_class richness = 0;
    for (std::size_t a = 0; a < alleles; ++a) {
      mpq_class mean = 0;
      for (std::size_t q = 0; q < populations; ++q) {
        if (q != p) mean += f(a, q) / (pops - 1);
      }
      const mpq_class expected = mean * pool;
      const mpq_class twice = expected * 2;
      if (twice.get_den() == 1 && twice.get_num() % 2 != 0) r.halfTie = true;
      const mpz_class rounded = (expected.get_num() * 2 + expected.get_den()) / (expected.get_den() * 2);
      richness += 1 - AbsenceProbability(pool, mpq_class(rounded), n);
    }
    r.Crt.push_back((r.Pbt - richness) / (r.Pbt - 1));
    r.Crs.push_back((r.Pb[p] - r.RS) / (pops - 1) / (r.Pbt - 1));
  }
  // Gene diversity, the total from the mean identity of distinct pairs.
  auto identity = [&](std::size_t q, std::size_t s) -> mpq_class {
    mpq_class sum = 0;
    for (std::size_t a = 0; a < alleles; ++a) sum += f(a, q) * f(a, s);
    return sum;
  };
  for (std::size_t p = 0; p < populations; ++p) {
    r.Hk.push_back(r.N[p] / (r.N[p] - 1) * (1 - identity(p, p)));
    r.hS += r.Hk[p] / pops;
  }
  mpq_class meanIdentity = 0;
  for (std::size_t q = 0; q < populations; ++q) {
    for (std::size_t s = 0; s < populations; ++s) {
      if (s != q) meanIdentity += identity(q, s) / (pops * (pops - 1));
    }
  }
  r.hT = 1 - meanIdentity;
  if (r.hT == 0) {
    r.degenerate = true;
    return r;
  }
  for (std::size_t p = 0; p < populations; ++p) {
    mpq_class identityWithout = 0, hsWithout = 0, dht = 0, dhs = 0;
    for (std::size_t q = 0; q < populations; ++q) {
      if (q == p) continue;
      hsWithout += r.Hk[q] / (pops - 1);
      dht += identity(p, q) / (pops - 1);
      dhs += (r.Hk[p] + r.Hk[q]) / 2 / (pops - 1);
      for (std::size_t s = 0; s < populations; ++s) {
        if (s != p && s != q) identityWithout += identity(q, s) / ((pops - 1) * (pops - 2));
      }
    }
    r.Ct.push_back((r.hT - (1 - identityWithout)) / r.hT);
    r.Cs.push_back((r.Hk[p] - hsWithout) / (pops * r.hT));
    r.DHt.push_back(1 - dht);
    r.DHs.push_back(dhs);
    // Textbook variance of Hk.
    mpq_class s3 = 0;
    for (std::size_t a = 0; a < alleles; ++a) s3 += f(a, p) * f(a, p) * f(a, p);
    const mpq_class s2 = identity(p, p), size = r.N[p];
    r.VarHk.push_back(2 / (size * (size - 1)) * (2 * (size - 2) * (s3 - s2 * s2) + s2 - s2 * s2));
  }
  return r;
}

TEST(ExactComparison, RandomWholeNumberTables) {
  std::mt19937 random(20261216);
  int compared = 0;
  for (int trial = 0; compared < 60 && trial < 1000; ++trial) {
    const int alleles = std::uniform_int_distribution<int>(2, 6)(random);
    const int populations = std::uniform_int_distribution<int>(3, 6)(random);
    const int n = std::uniform_int_distribution<int>(1, 6)(random);
    std::vector<std::vector<int>> counts(static_cast<std::size_t>(alleles),
                                         std::vector<int>(static_cast<std::size_t>(populations)));
    for (auto& row : counts) {
      for (int& count : row) count = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 0 : std::uniform_int_distribution<int>(1, 12)(random);
    }
    AnalysisData data;
    data.NbAll = alleles;
    data.NbPop = populations;
    data.RarefactionSize = n;
    data.Counts = Rtens4(static_cast<std::size_t>(alleles) + 1, static_cast<std::size_t>(populations) + 1);
    for (int a = 0; a < alleles; ++a) {
      for (int p = 0; p < populations; ++p) data.Counts[a + 1][p + 1] = counts[a][p];
    }
    try {
      RunStages(data, kAllStages);
    } catch (const Exception&) {
      continue;  // degenerate tables are covered by the failure tests
    }
    const ExactResults exact = ExactAnalysis(counts, n);
    if (exact.halfTie || exact.degenerate) continue;
    ++compared;
    auto expectNear = [&](const mpq_class& expected, double actual, const char* name, int index) {
      EXPECT_NEAR(expected.get_d(), actual, 1e-9) << name << "[" << index << "] in trial " << trial;
    };
    expectNear(exact.hS, data.hS, "hS", 0);
    expectNear(exact.hT, data.hT, "hT", 0);
    expectNear(exact.RS, data.RS, "RS", 0);
    expectNear(exact.Pbt, data.Pbt, "Pbt", 0);
    expectNear(exact.RST, data.RST, "RST", 0);
    for (int p = 0; p < populations; ++p) {
      const std::size_t i = static_cast<std::size_t>(p);
      expectNear(exact.N[i], data.N[i + 1], "N", p + 1);
      expectNear(exact.Hk[i], data.Hk[i + 1], "Hk", p + 1);
      expectNear(exact.Pb[i], data.Pb[i + 1], "Pb", p + 1);
      expectNear(exact.Crt[i], data.Crt[i + 1], "Crt", p + 1);
      expectNear(exact.Crs[i], data.Crs[i + 1], "Crs", p + 1);
      expectNear(exact.DHt[i], data.DHt[i + 1], "DHt", p + 1);
      expectNear(exact.DHs[i], data.DHs[i + 1], "DHs", p + 1);
      expectNear(exact.VarHk[i], data.VarHk[i + 1], "VarHk", p + 1);
      if (data.hT > 0) {
        expectNear(exact.Ct[i], data.Ct[i + 1], "Ct", p + 1);
        expectNear(exact.Cs[i], data.Cs[i + 1], "Cs", p + 1);
      }
    }
  }
  EXPECT_EQ(60, compared);
}

}  // namespace
}  // namespace vantrel
