// The fast engine against the literal one on many random tables: every
// stored value bit for bit, every failure by type and message, whatever the
// number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <bit>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <typeinfo>

#include "analysis/AnalysisData.h"
#include "analysis/FastStages.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"
#include "TestSupport.h"
#include "analysis/Statistics.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::RandomTable;
using testing::TableData;
using testing::ThreePopulationsTwoAlleles;

struct Outcome {
  std::optional<std::string> failureType;  // empty when the stages completed
  std::string message;
  AnalysisData data;
};

Outcome RunEngine(const AnalysisData& table, Engine engine) {
  Outcome outcome{std::nullopt, "", table};
  outcome.data.CreateResultArrays();
  try {
    RunStages(outcome.data, engine);
  } catch (const std::exception& failure) {
    outcome.failureType = typeid(failure).name();
    outcome.message = failure.what();
  }
  return outcome;
}

// The absence probabilities of the fast richness stage, kept.
Rtens4 FastAbsentProb(const AnalysisData& table) {
  AnalysisData data = table;
  data.CreateResultArrays();
  ResetTotals(data);
  ComputeSampleSizes(data);
  FastRarefyPopulations(data);
  return data.AbsentProb;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool SameBits(const Rtens4& a, const Rtens4& b) {
  return a.Rows() == b.Rows() && a.Cols() == b.Cols() &&
         (a.Rows() == 0 || std::memcmp(a[0], b[0], a.Rows() * a.Cols() * sizeof(double)) == 0);
}

// Compares the outcomes of both engines; returns the failure message (or
// "ok") so that callers can count which failures were met.
std::string ExpectSameOutcome(const AnalysisData& table, const std::string& what) {
  const Outcome literal = RunEngine(table, Engine::Literal);
  const Outcome fast = RunEngine(table, Engine::Fast);
  EXPECT_EQ(literal.failureType, fast.failureType)
      << what << ": " << literal.message << " / " << fast.message;
  EXPECT_EQ(literal.message, fast.message) << what;
  if (literal.failureType) return literal.message;
  const AnalysisData& l = literal.data;
  const AnalysisData& f = fast.data;
  EXPECT_TRUE(SameBits(l.Counts, f.Counts)) << what << ": Counts";
  // A fast run keeps no absence probabilities (nothing after its richness
  // stage reads them); its richness stage gives them when asked to keep them.
  EXPECT_EQ(0u, f.AbsentProb.Rows()) << what << ": AbsentProb kept by a fast run";
  EXPECT_TRUE(SameBits(l.AbsentProb, FastAbsentProb(table))) << what << ": AbsentProb";
  // Every stored result, walked through the field lists of the results.
  for (const auto& field : kPopulationFields) {
    EXPECT_TRUE(SameBits(l.*field.member, f.*field.member)) << what << ": " << field.name;
  }
  for (const auto& field : kAlleleFields) {
    EXPECT_TRUE(SameBits(l.*field.member, f.*field.member)) << what << ": " << field.name;
  }
  for (const auto& field : kAlleleIntegerFields) {
    EXPECT_EQ(l.*field.member, f.*field.member) << what << ": " << field.name;
  }
  // The totals, walked through the list that the exports walk.
  for (const TotalStatistic& total : kTotalStatistics) {
    EXPECT_EQ(std::bit_cast<uint64_t>(total.of(l)), std::bit_cast<uint64_t>(total.of(f))) << what << ": " << total.name;
  }
  EXPECT_EQ(l.RarefactionSize, f.RarefactionSize) << what << ": RarefactionSize";
  EXPECT_TRUE(SameBits(MeanFrequencyWithout(l), FastMeanFrequencyWithout(l)))
      << what << ": MeanFreqWithout";
  return "ok";
}

class FastPaths : public ::testing::Test {
 protected:
  void TearDown() override { SetWorkerThreads(0); }
};

TEST_F(FastPaths, RandomSmallTablesGiveTheLiteralValuesAndFailures) {
  std::mt19937 random(20261216);
  std::map<std::string, int> outcomes;
  for (int i = 0; i < 3000; ++i) {
    const int32_t nbPop = std::uniform_int_distribution<int32_t>(3, 9)(random);
    const int32_t nbAll = std::uniform_int_distribution<int32_t>(1, 8)(random);
    SetWorkerThreads(1 + i % 3);
    ++outcomes[ExpectSameOutcome(RandomTable(random, nbPop, nbAll), "table " + std::to_string(i))];
    if (HasFailure()) break;
  }
  // The random tables reach completed runs and the usual failures.
  for (const char* kind : {"ok", "Tot", "Pbt", "Nkk", "Nkkj", "Floating point division by zero",
                           "Invalid floating point operation"}) {
    EXPECT_GT(outcomes[kind], 0) << kind;
  }
}

TEST_F(FastPaths, TablesLargerThanOneBlockOfWorkGiveTheLiteralValues) {
  // More populations than a tile of pair identities and than a block of hT
  // sums, so that the blocks meet and run on several threads; 300 is more
  // than a window of pools in the richness-without stage.
  std::mt19937 random(7);
  for (int threads : {1, 2, 3}) {
    SetWorkerThreads(threads);
    for (int32_t nbPop : {70, 140, 300}) {
      AnalysisData table = RandomTable(random, nbPop, 12);
      for (int32_t a = 1; a <= table.NbAll; ++a) {
        for (int32_t p = 1; p <= nbPop; ++p) table.Counts[a][p] = std::fabs(table.Counts[a][p]);
      }
      table.Counts[1][1] = 50;  // no empty population
      for (int32_t p = 1; p <= nbPop; ++p) table.Counts[1][p] += 2;
      table.RarefactionSize = 5;
      EXPECT_EQ("ok", ExpectSameOutcome(table, std::to_string(nbPop) + " populations, " +
                                                   std::to_string(threads) + " threads"));
    }
  }
}

TEST_F(FastPaths, LongProductsThatSettleEarlyGiveTheLiteralValues) {
  // Subsamples of thousands of genes: most products underflow to exactly 0
  // long before their last factor, and a count of 1e-300 leaves every factor
  // x / x; both end early, in different ways in the two engines.
  std::mt19937 random(11);
  int underflowed = 0;  // products that went to the end and reached 0 there
  for (int trial = 0; trial < 4; ++trial) {
    AnalysisData table = RandomTable(random, 5, 6);
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      for (int32_t p = 1; p <= table.NbPop; ++p) {
        table.Counts[a][p] = std::floor(std::fabs(table.Counts[a][p]) * 5000) + 1000;
      }
    }
    table.Counts[2][3] = 1e-300;
    table.RarefactionSize = 3000 + 500 * trial;
    EXPECT_EQ("ok", ExpectSameOutcome(table, "trial " + std::to_string(trial)));
    const Outcome literal = RunEngine(table, Engine::Literal);
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      for (int32_t p = 1; p <= table.NbPop; ++p) {
        const bool inProduct = table.RarefactionSize <= literal.data.N[p] - table.Counts[a][p];
        underflowed += inProduct && literal.data.AbsentProb[a][p] == 0;
      }
    }
    EXPECT_EQ(1.0, literal.data.AbsentProb[2][3]);
  }
  EXPECT_GT(underflowed, 0);
}

// The pooled products side by side against the literal function, one total
// at a time in the same order: every value bit for bit, or the same first
// failure. Totals from below 0 to above tot, n from 0 to beyond tot, tot
// from below 0 up, and products that reach 0 before their last factor.
TEST_F(FastPaths, PooledProductsSideBySideAreTheLiteralOnes) {
  std::mt19937 random(41);
  int failures = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int32_t tot = std::uniform_int_distribution<int32_t>(-3, trial % 5 == 0 ? 6 : 3000)(random);
    const int32_t n = std::uniform_int_distribution<int32_t>(0, std::max(tot, 3) + 2)(random);
    std::vector<int32_t> totals(static_cast<std::size_t>(1 + trial % 23));
    for (int32_t& total : totals) {
      total = trial % 10 == 0 ? std::uniform_int_distribution<int32_t>(-4, 2)(random)
                              : std::uniform_int_distribution<int32_t>(0, std::max(tot, 0) + 1)(random);
    }
    std::vector<double> literal;
    std::string literalFailure, fastFailure;
    try {
      for (int32_t total : totals) literal.push_back(PooledAbsenceProbability(tot, total, n));
    } catch (const std::exception& failure) {
      literalFailure = std::string(typeid(failure).name()) + ": " + failure.what();
    }
    try {
      const std::vector<double> fast = FastPooledAbsenceProbabilities(tot, totals, n);
      ASSERT_EQ(literal.size(), fast.size()) << "trial " << trial;
      for (std::size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint64_t>(literal[i]), std::bit_cast<uint64_t>(fast[i]))
            << "trial " << trial << ", tot " << tot << ", total " << totals[i] << ", n " << n;
      }
    } catch (const std::exception& failure) {
      fastFailure = std::string(typeid(failure).name()) + ": " + failure.what();
    }
    EXPECT_EQ(literalFailure, fastFailure) << "trial " << trial;
    failures += literalFailure.empty() ? 0 : 1;
  }
  EXPECT_GT(failures, 10);
}

TEST_F(FastPaths, FailuresOfEachKindAreTheLiteralOnes) {
  struct Case {
    const char* name;
    AnalysisData table;
    const char* message;
  };
  const Case cases[] = {
      {"all zero", TableData({{0, 0, 0}, {0, 0, 0}}, 2), "Tot"},
      {"an empty population", TableData({{2, 0, 1}, {1, 0, 1}}, 2),
       "Invalid floating point operation"},
      {"an empty population, n = 0", TableData({{2, 0, 1}, {1, 0, 1}}, 0), "Nkk"},
      {"N = 1", TableData({{2, 1, 1}, {1, 0, 1}}, 2), "Floating point division by zero"},
      {"monomorphic", TableData({{4, 5, 6}, {0, 0, 0}}, 100), "Invalid floating point operation"},
      {"a divisor N - k of 0", TableData({{3, 2, 2}, {-1, 2, 2}}, 3), "Nkkj"},
      // Counts that cancel to a tiny sample size give huge ratios.
      {"a rarefaction product that overflows",
       TableData({{2, 0.4, 1}, {1, -0.4, 1}, {1, 1e-310, 2}}, 0), "Floating point overflow"},
      {"expected counts beyond 32 bits", TableData({{2, 0.4, 1}, {1, -0.4, 1}, {1, 1e-300, 2}}, 2),
       "Integer overflow: AlleleTotalWithout is beyond the 32-bit range"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, ExpectSameOutcome(c.table, c.name)) << c.name;
}

TEST_F(FastPaths, TheLowestFailedBlockIsRaisedWhateverFailedFirst) {
  // Block 0 fails only once block 1 has failed, so both failures are met;
  // the one raised is block 0's, as in a loop over the blocks in order.
  SetWorkerThreads(2);
  std::atomic<bool> secondFailed{false};
  try {
    ParallelFor(0, 2, 1, [&](int64_t begin, int64_t) {
      if (begin == 1) {
        secondFailed = true;
        throw EOutOfRange("second block");
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!secondFailed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      throw EOutOfRange("first block");
    });
    ADD_FAILURE() << "no failure raised";
  } catch (const EOutOfRange& failure) {
    EXPECT_STREQ("first block", failure.what());
  }
}

// The threads of this process.
int Threads() {
  const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
  return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

TEST_F(FastPaths, OnePoolOfThreadsServesEveryLoop) {
  // The threads that served a loop stay for the next ones, and a loop makes
  // none; no more threads than asked for run a loop's blocks.
  SetWorkerThreads(3);
  ParallelFor(0, 8, 1, [](int64_t, int64_t) {});
  const int threads = Threads();
  EXPECT_GE(threads, 3);
  for (int workers : {3, 2, 3}) {
    SetWorkerThreads(workers);
    std::mutex seen;
    std::set<std::thread::id> ids;
    int most = 0;
    ParallelFor(0, 24, 1, [&](int64_t, int64_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      const int now = Threads();
      const std::lock_guard<std::mutex> lock(seen);
      ids.insert(std::this_thread::get_id());
      most = std::max(most, now);
    });
    EXPECT_EQ(threads, most) << workers << " workers";
    EXPECT_LE(ids.size(), static_cast<std::size_t>(workers));
    EXPECT_GT(ids.size(), 1u);
  }
  EXPECT_EQ(threads, Threads());
}

TEST_F(FastPaths, ALoopInsideABlockRunsOnTheBlocksThread) {
  SetWorkerThreads(3);
  std::atomic<int> strays{0}, inner{0};
  ParallelFor(0, 6, 1, [&](int64_t, int64_t) {
    const std::thread::id outer = std::this_thread::get_id();
    ParallelFor(0, 16, 1, [&](int64_t, int64_t) {
      ++inner;
      strays += std::this_thread::get_id() != outer;
    });
  });
  EXPECT_EQ(6 * 16, inner.load());
  EXPECT_EQ(0, strays.load());
}

TEST_F(FastPaths, BlocksThatFailTogetherRaiseTheFailureOfTheLowestPopulation) {
  // 500 alleles, 9 populations, n = 2000. Populations 1-7 hold long
  // products; population 8 = (2000, -1998, 0, ...) fails at the divisor
  // N - 2 = 0 ("Nkkj"); population 9 = (-2000, 2000, 0, ...) fails at once on
  // N = 0 ("Nkk"). Population 9 is alone in the second block of work, which
  // another thread finishes long before the first block fails.
  AnalysisData table;
  table.NbAll = 500;
  table.NbPop = 9;
  table.RarefactionSize = 2000;
  table.Counts = Rtens4(501, 10);
  for (int32_t a = 1; a <= 500; ++a) {
    for (int32_t p = 1; p <= 7; ++p) table.Counts[a][p] = 5 + (a + p) % 3;
  }
  table.Counts[1][8] = 2000;
  table.Counts[2][8] = -1998;
  table.Counts[1][9] = -2000;
  table.Counts[2][9] = 2000;
  for (int threads : {2, 3, 1}) {
    SetWorkerThreads(threads);
    for (int run = 0; run < 3; ++run) {
      EXPECT_EQ("Nkkj", ExpectSameOutcome(table, std::to_string(threads) + " threads"));
    }
  }
}

TEST_F(FastPaths, MeanFrequencyWithoutKeepsTheSignOfAZeroSum) {
  // Frequencies so small that two terms of opposite sign add up to a
  // negative value below the smallest double, stored as -0; the literal sum
  // of population 3 then adds the +0 of population 4 and ends at +0.
  AnalysisData frequencies = TableData({{1, 1, 1, 1}, {3e-323, -3.5e-323, 0, 0}}, 2);
  const Rtens4 literal = MeanFrequencyWithout(frequencies);
  EXPECT_EQ(0.0, literal[2][3]);
  EXPECT_FALSE(std::signbit(literal[2][3]));
  EXPECT_TRUE(SameBits(literal, FastMeanFrequencyWithout(frequencies)));
}

// The message of the failure that stage raises, or "ok".
template <typename Stage>
std::string StageOutcome(AnalysisData data, Stage stage) {
  try {
    stage(data);
  } catch (const std::exception& failure) {
    return std::string(typeid(failure).name()) + ": " + failure.what();
  }
  return "ok";
}

TEST_F(FastPaths, SampleSizesOfWholeCountsAreTheLiteralOnes) {
  // Tables of whole counts take sums in integers; the others, and those
  // whose total leaves the 32-bit range, the sums of the counts as read.
  constexpr double kTop = 2147483647;
  std::mt19937 random(31);
  InputTable drawn = RandomTable(random, 40, 30);
  for (int32_t a = 1; a <= drawn.NbAll; ++a) {
    for (int32_t p = 1; p <= drawn.NbPop; ++p) drawn.Counts[a][p] = std::floor(std::fabs(drawn.Counts[a][p]));
  }
  const struct {
    const char* name;
    InputTable table;
  } cases[] = {
      {"whole counts", ThreePopulationsTwoAlleles()},
      {"many whole counts", drawn},
      {"a count of -0", TableData({{4, -0.0, 2}, {1, 3, 0}}, 2)},
      {"a total at the top of the range", TableData({{kTop - 7, 2}, {3, 2}}, 2)},
      {"a total beyond the range", TableData({{kTop - 7, 2}, {3, 3}}, 2)},
      {"a count beyond the range", TableData({{kTop + 1, 0}, {1, 2}}, 2)},
      {"no gene at all", TableData({{0, 0}, {0, -0.0}}, 2)},
      {"a count of half a gene", TableData({{4, 0.5, 2}, {1, 3, 0}}, 2)},
      {"a negative count", TableData({{4, -1, 2}, {1, 3, 0}}, 2)},
  };
  for (const auto& [name, table] : cases) {
    AnalysisData literal = table, fast = table;
    literal.CreateResultArrays();
    fast.CreateResultArrays();
    ResetTotals(literal);
    ResetTotals(fast);
    const std::string outcome = StageOutcome(literal, ComputeSampleSizes);
    EXPECT_EQ(outcome, StageOutcome(fast, FastComputeSampleSizes)) << name;
    if (outcome != "ok") continue;
    ComputeSampleSizes(literal);
    FastComputeSampleSizes(fast);
    EXPECT_TRUE(SameBits(literal.N, fast.N)) << name;
    EXPECT_TRUE(SameBits(literal.NAll, fast.NAll)) << name;
    EXPECT_EQ(literal.AlleleTotal, fast.AlleleTotal) << name;
    EXPECT_EQ(literal.Tot, fast.Tot) << name;
  }
}

TEST_F(FastPaths, StagesOnHugeFrequenciesFailAsTheLiteralOnes) {
  // Frequencies near the top of the double range (which whole runs stop
  // before, in earlier stages) make the fast stages meet infinities in their
  // unchecked sums; each then raises what its literal version raises.
  const double top = std::numeric_limits<double>::max();
  for (double huge : {top, top / 2, 1e200, 1e160}) {
    AnalysisData data =
        TableData({{huge, huge, huge, huge}, {1, -huge, huge, 0.5}, {0, 0, 0, 2}}, 3);
    data.CreateResultArrays();
    ResetTotals(data);
    data.Tot = 7;
    for (int32_t p = 1; p <= data.NbPop; ++p) data.N[p] = 3 + p;
    data.Pbt = 2.5;
    const std::string what = "frequencies of " + std::to_string(huge);
    EXPECT_EQ(StageOutcome(data, [](AnalysisData& d) { RarefyWithoutPopulation(d); }),
              StageOutcome(data,
                           [](AnalysisData& d) {
                             FastRarefyWithoutPopulation(d, FastMeanFrequencyWithout(d));
                           }))
        << what;
    EXPECT_EQ(StageOutcome(data, [](AnalysisData& d) { ComputeGeneDiversity(d); }),
              StageOutcome(data, [](AnalysisData& d) { FastComputeGeneDiversity(d); }))
        << what;
    EXPECT_EQ(StageOutcome(data, [](AnalysisData& d) { RarefyPopulations(d); }),
              StageOutcome(data, [](AnalysisData& d) { FastRarefyPopulations(d); }))
        << what;
  }
}

TEST_F(FastPaths, SumsSideBySideAreTheLiteralOnes) {
  // The mean frequencies, the sums of Hk without p and the pair stage's DHs,
  // side by side, against their literal loops: random values of both signs (zeros among them) over
  // more than one block of work, at 1 to 3 threads; and values at the top of
  // the double range, where the roundings of a sum may carry it past the
  // largest double, so that the literal failure must be raised.
  const double top = std::numeric_limits<double>::max();
  const struct {
    int32_t nbPop, nbAll;
    double scale;  // 0: random counts and Hk as they come
  } cases[] = {{3, 1, 0}, {9, 17, 0}, {70, 65, 0}, {130, 9, 0}, {3, 2, top}, {4, 9, top}, {7, 3, top}, {12, 5, top},
               {13, 4, top}, {33, 2, top}, {64, 70, top}, {65, 3, top}, {100, 1, top}, {131, 9, top}};
  std::mt19937 random(41);
  std::map<std::string, int> outcomes;
  for (int threads : {1, 2, 3}) {
    SetWorkerThreads(threads);
    for (const auto& [nbPop, nbAll, scale] : cases) {
      AnalysisData data = RandomTable(random, nbPop, nbAll);
      data.CreateResultArrays();
      AnalysisData pairs = data;  // the counts as drawn, Hk as below
      std::uniform_real_distribution<double> near(1 - 1e-15, 1.0);
      for (int32_t p = 1; p <= nbPop; ++p) {
        data.Hk[p] = scale != 0 ? scale : data.Counts[1][p] / 7;
        for (int32_t a = 1; a <= nbAll; ++a) {
          if (scale != 0) data.Counts[a][p] = scale * near(random);
        }
      }
      pairs.Hk = data.Hk;
      const std::string what = std::to_string(nbPop) + " x " + std::to_string(nbAll) + " at " +
                               std::to_string(scale) + ", " + std::to_string(threads) + " threads";
      GeneDiversityWork literalWork = CreateGeneDiversityWork(data, false);
      GeneDiversityWork fastWork = CreateGeneDiversityWork(data, false);
      const std::string means = StageOutcome(data, [&](AnalysisData& d) { SumMeanFrequencies(d, literalWork); });
      EXPECT_EQ(means, StageOutcome(data, [&](AnalysisData& d) { FastSumMeanFrequencies(d, fastWork); })) << what;
      if (means == "ok") {
        EXPECT_TRUE(SameBits(literalWork.MeanFreq, fastWork.MeanFreq)) << what;
      }
      AnalysisData literal = data, fast = data;
      const std::string sums = StageOutcome(data, SumHsWithout);
      EXPECT_EQ(sums, StageOutcome(data, FastSumHsWithout)) << what;
      if (sums == "ok") {
        SumHsWithout(literal);
        FastSumHsWithout(fast);
        EXPECT_TRUE(SameBits(literal.HsWithout, fast.HsWithout)) << what;
      }
      const std::string pair = StageOutcome(pairs, ComputePairDiversity);
      EXPECT_EQ(pair, StageOutcome(pairs, [](AnalysisData& d) {
                  FastComputePairDiversity(d, FastPoolIdentitySums(d, FastMeanFrequencyWithout(d)));
                })) << what;
      if (pair == "ok") {
        AnalysisData literalPairs = pairs, fastPairs = pairs;
        ComputePairDiversity(literalPairs);
        FastComputePairDiversity(fastPairs, FastPoolIdentitySums(fastPairs, FastMeanFrequencyWithout(fastPairs)));
        EXPECT_TRUE(SameBits(literalPairs.DHs, fastPairs.DHs)) << what;
        EXPECT_TRUE(SameBits(literalPairs.DGst, fastPairs.DGst)) << what;
      }
      ++outcomes["means " + means];
      ++outcomes["Hs without " + sums];
      ++outcomes["pairs " + pair];
    }
  }
  for (const char* kind : {"means ok", "Hs without ok", "pairs ok"}) EXPECT_GT(outcomes[kind], 0) << kind;
  for (const char* sum : {"means ", "Hs without ", "pairs "}) {
    int overflows = 0;
    for (const auto& [outcome, count] : outcomes) {
      if (outcome.starts_with(sum) && outcome.find("overflow") != std::string::npos) overflows += count;
    }
    EXPECT_GT(overflows, 0) << sum << "never went past the largest double";
  }
}

// Searches seeded random tables of one family until one fails with the
// message; every table met on the way is compared too.
template <typename MakeTable>
void ExpectFailureFound(const std::string& message, MakeTable makeTable) {
  std::mt19937 random(11);
  bool found = false;
  for (int attempt = 0; attempt < 200 && !found && !::testing::Test::HasFailure(); ++attempt) {
    found = ExpectSameOutcome(makeTable(random, attempt), message + " search") == message;
  }
  EXPECT_TRUE(found) << message;
}

TEST_F(FastPaths, RareFailuresAreTheLiteralOnes) {
  // The pool without the first population is empty: it holds every whole
  // count, the others only counts that round to 0; n = 0 starts a product.
  ExpectFailureFound("Tot2kk", [](std::mt19937& random, int) {
    AnalysisData table = RandomTable(random, 4, 5);
    table.RarefactionSize = 0;
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      table.Counts[a][1] = std::uniform_int_distribution<int>(1, 9)(random);
      for (int32_t p = 2; p <= table.NbPop; ++p) {
        table.Counts[a][p] = std::uniform_int_distribution<int>(1, 4)(random) / 10.0;
      }
    }
    return table;
  });
  // One allele in every population: the mean frequency without p is exactly
  // 1 when NbPop - 1 is a power of two, so DHt is 0, while hT may be a
  // rounding residue that lets Gst pass. n above Tot keeps RT at NbAll.
  ExpectFailureFound("DHtkk", [](std::mt19937& random, int attempt) {
    const int32_t nbPop = (2 << (attempt % 6)) + 1;
    AnalysisData table = RandomTable(random, nbPop, 2);
    table.RarefactionSize = 1000000;
    for (int32_t p = 1; p <= nbPop; ++p) {
      table.Counts[1][p] = std::uniform_int_distribution<int>(2, 9)(random);
      table.Counts[2][p] = 0;
    }
    return table;
  });
  // Negative counts can make an expected count negative and a divisor of
  // the pool without p zero.
  ExpectFailureFound("Tot2kkj", [](std::mt19937& random, int) {
    AnalysisData table = RandomTable(random, 3, 3);
    table.RarefactionSize = std::uniform_int_distribution<int>(2, 12)(random);
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      for (int32_t p = 1; p <= table.NbPop; ++p) {
        table.Counts[a][p] = std::uniform_int_distribution<int>(-4, 6)(random);
      }
    }
    return table;
  });
}

}  // namespace
}  // namespace vantrel
