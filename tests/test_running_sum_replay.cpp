// The replayed running sums without p against the literal loop, bit for bit,
// on terms built to break the replay: ties in the rounding to double and in
// the extended rounding, binade crossings landing exactly on a power of two,
// zeros of both signs, tiny (subnormal) and huge (overflowing) terms,
// negative and non-finite terms, and over many sizes and block splits.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/RunningSumReplay.h"

namespace vantrel {
namespace {

using std::ldexp;  // or SoftExtended's, found by its argument
using Terms = std::vector<std::vector<Extended>>;  // [q][r], 1-based

TermRowSource RowsOf(const Terms& terms) {
  return [&terms](int32_t q, Extended* row) {
    for (std::size_t r = 1; r < terms[q].size(); ++r) row[r] = terms[q][r];
  };
}

// Hex patterns of the sums, so that a difference shows the bits.
std::string Bits(const std::vector<double>& sums) {
  std::string text;
  for (double sum : sums) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%016llx ",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(sum)));
    text += buffer;
  }
  return text;
}

struct Totals {
  ReplayCounters counters;
  int cases = 0;
};

// Compares both over [1, n + 1) and over a split into two blocks at `split`.
void ExpectSameSums(const Terms& terms, const std::string& what, Totals& totals) {
  const int32_t n = static_cast<int32_t>(terms.size()) - 1;
  const TermRowSource rows = RowsOf(terms);
  std::vector<double> literal(static_cast<std::size_t>(n)), replay(literal.size());
  LiteralSumsWithout(n, rows, 1, n + 1, literal.data());
  ReplaySumsWithout(n, rows, 1, n + 1, replay.data());
  const ReplayCounters counters = LastReplayCounters();
  totals.counters.replayedStretches += counters.replayedStretches;
  totals.counters.literalSteps += counters.literalSteps;
  totals.counters.tablesBuilt += counters.tablesBuilt;
  totals.counters.literalRows += counters.literalRows;
  totals.counters.crossings += counters.crossings;
  totals.counters.tieColumns += counters.tieColumns;
  ++totals.cases;
  const bool same = std::memcmp(literal.data(), replay.data(), literal.size() * sizeof(double)) == 0;
  EXPECT_TRUE(same) << what << "\nliteral " << Bits(literal) << "\nreplay  " << Bits(replay);
  if (n >= 2) {
    const int32_t split = 1 + n / 3;
    std::vector<double> parts(literal.size());
    ReplaySumsWithout(n, rows, 1, split, parts.data());
    ReplaySumsWithout(n, rows, split, n + 1, parts.data() + (split - 1));
    EXPECT_EQ(0, std::memcmp(literal.data(), parts.data(), literal.size() * sizeof(double)))
        << what << ", in two blocks split at " << split;
  }
}

Terms MakeTerms(int32_t n, const std::function<Extended(int32_t, int32_t)>& term) {
  Terms terms(static_cast<std::size_t>(n) + 1, std::vector<Extended>(static_cast<std::size_t>(n) + 1));
  for (int32_t q = 1; q <= n; ++q) {
    for (int32_t r = 1; r <= n; ++r) terms[q][r] = q == r ? 0 : term(q, r);
  }
  return terms;
}

// Dyadic terms on the unit grids of the sums' binades: many are odd
// multiples of half a unit (ties when rounding to double), some carry a bit
// at or just below half the extended unit (ties or double roundings there),
// and large ones push the sums across powers of two, often exactly onto one.
Extended TieTerm(std::mt19937_64& random, int scale) {
  std::uniform_int_distribution<int> kind(0, 11);
  std::uniform_int_distribution<int64_t> small(0, 1 << 12);
  const Extended half = ldexp(Extended{1}, scale - 53);  // half a unit of the binade 2^scale
  switch (kind(random)) {
    case 0: return 0;
    case 1: return -Extended{0};
    case 2: return half * (2 * small(random) + 1);                               // a tie
    case 3: return half * (4 * small(random) + 2);                               // a tie one binade up
    case 4: return half + ldexp(Extended{1}, scale - 66);                   // rounds to a tie first
    case 5: return half * 3 + ldexp(Extended{1}, scale - 64);               // an extended tie
    case 6: return half * 5 + ldexp(Extended{3}, scale - 65);               // an extended tie, odd
    case 7: return ldexp(Extended{1}, scale - static_cast<int>(small(random) % 6));  // crossings
    case 8: return ldexp(Extended{1}, scale) - half * 2 * (small(random) % 4);  // fills a binade
    case 9: return half * static_cast<Extended>(small(random));
    case 10: return ldexp(static_cast<Extended>(random() >> 1), scale - 70);  // full significand
    default: return ldexp(static_cast<Extended>(small(random)), scale - 40);
  }
}

class RunningSumReplay : public ::testing::Test {};

TEST_F(RunningSumReplay, TiesCrossingsAndDoubleRoundingsGiveTheLiteralBits) {
  Totals totals;
  std::mt19937_64 random(16);
  for (int32_t n = 1; n <= 40; ++n) {
    for (int scale : {-20, 0, 3}) {
      const Terms terms = MakeTerms(n, [&](int32_t, int32_t) { return TieTerm(random, scale); });
      ExpectSameSums(terms, "ties, n = " + std::to_string(n) + ", scale " + std::to_string(scale),
                     totals);
    }
  }
  for (int32_t n : {64, 97, 160}) {
    const Terms terms = MakeTerms(n, [&](int32_t, int32_t) { return TieTerm(random, -8); });
    ExpectSameSums(terms, "ties, n = " + std::to_string(n), totals);
  }
  std::printf("ties: %d cases, %lld stretches replayed, %lld crossings, %lld tie columns, "
              "%lld tables, %lld literal steps\n",
              totals.cases, static_cast<long long>(totals.counters.replayedStretches),
              static_cast<long long>(totals.counters.crossings),
              static_cast<long long>(totals.counters.tieColumns),
              static_cast<long long>(totals.counters.tablesBuilt),
              static_cast<long long>(totals.counters.literalSteps));
  // The replay must have been exercised, not bypassed.
  EXPECT_GT(totals.counters.replayedStretches, 10000);
  EXPECT_GT(totals.counters.crossings, 1000);
  EXPECT_GT(totals.counters.tieColumns, 1000);
  EXPECT_EQ(0, totals.counters.literalRows);
}

// Terms whose sums land exactly on a power of two and exactly one unit
// below it: the replayed end value is compared with the binade's end at its
// boundary.
TEST_F(RunningSumReplay, SumsEndingExactlyAtAPowerOfTwoGiveTheLiteralBits) {
  Totals totals;
  std::mt19937_64 random(7);
  for (int32_t n = 3; n <= 48; ++n) {
    for (int variant = 0; variant < 4; ++variant) {
      // Row sums of 1/(n - 2) per p before rounding: sums near whole numbers.
      const Extended unit = ldexp(Extended{1}, -52);
      std::uniform_int_distribution<int> pick(0, 5);
      const Terms terms = MakeTerms(n, [&](int32_t q, int32_t r) -> Extended {
        switch ((pick(random) + variant) % 6) {
          case 0: return Extended{1} / 8;
          case 1: return Extended{1} / 8 - unit / 8;
          case 2: return Extended{1} / 8 + unit / 16;  // half a unit once the sum passes 1
          case 3: return Extended{1} / 4 - unit / 4 * ((q + r) % 3);
          case 4: return unit / 2 * ((q * r) % 5);
          default: return Extended{1} / 16 + unit / 32 * ((q + 2 * r) % 3);
        }
      });
      ExpectSameSums(terms, "powers of two, n = " + std::to_string(n), totals);
    }
  }
  EXPECT_GT(totals.counters.crossings, 1000);
}

TEST_F(RunningSumReplay, ZerosTinyAndHugeTermsGiveTheLiteralBits) {
  Totals totals;
  std::mt19937_64 random(3);
  const Extended values[] = {0,
                             -Extended{0},
                             std::numeric_limits<Extended>::denorm_min(),
                             std::numeric_limits<Extended>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::denorm_min() * 3,
                             std::numeric_limits<double>::min() / 2,
                             std::numeric_limits<double>::min(),
                             Extended{1e-300},
                             Extended{1e-20},
                             1,
                             3 + ldexp(Extended{1}, -62),  // beyond a double's digits
                             Extended{1e100},
                             Extended{1e300},
                             static_cast<Extended>(DBL_MAX) / 3,
                             static_cast<Extended>(DBL_MAX),
                             static_cast<Extended>(DBL_MAX) * 1.0000001};
  constexpr int kValues = sizeof values / sizeof values[0];
  for (int32_t n = 1; n <= 30; ++n) {
    for (int variant = 0; variant < 6; ++variant) {
      // variant 0: any value; 1: mostly zeros; 2: subnormal sums; 3: huge,
      // overflowing sums; 4: zeros with rare tiny terms; 5: whole rows of zeros.
      std::uniform_int_distribution<int> any(0, kValues - 1);
      std::uniform_int_distribution<int> coin(0, 9);
      const Terms terms = MakeTerms(n, [&](int32_t q, int32_t) -> Extended {
        switch (variant) {
          case 0: return values[any(random)];
          case 1: return coin(random) == 0 ? values[any(random)] : 0;
          case 2: return values[2 + any(random) % 6];
          case 3: return values[12 + any(random) % 5];
          case 4: return coin(random) == 0 ? values[4] : (coin(random) < 5 ? 0 : -Extended{0});
          default: return q % 3 == 0 ? values[any(random)] : 0;
        }
      });
      ExpectSameSums(terms, "zeros, tiny, huge: n = " + std::to_string(n) + ", variant " +
                                std::to_string(variant),
                     totals);
    }
  }
  EXPECT_GT(totals.counters.replayedStretches, 1000);
  EXPECT_GT(totals.counters.literalSteps, 1000);
}

TEST_F(RunningSumReplay, NegativeAndNonFiniteTermsGiveTheLiteralBits) {
  Totals totals;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (int32_t n = 1; n <= 30; ++n) {
    for (int variant = 0; variant < 4; ++variant) {
      const Terms terms = MakeTerms(n, [&](int32_t q, int32_t r) -> Extended {
        const Extended t = static_cast<Extended>(uniform(random)) / (n * n);
        if ((q * 7 + r) % 11 != 0) return t;
        switch (variant) {
          case 0: return -t;                       // a negative term
          case 1: return -t * 1e-300;              // sums that go back to -0 or 0
          case 2: return std::numeric_limits<Extended>::infinity();
          default: return std::numeric_limits<Extended>::quiet_NaN();
        }
      });
      ExpectSameSums(terms, "negative or not finite: n = " + std::to_string(n) + ", variant " +
                                std::to_string(variant),
                     totals);
    }
  }
  EXPECT_GT(totals.counters.literalRows, 0);
}

// Terms as the gene diversity stage forms them: ((1 - identity) / (n - 1)) / (n - 2).
TEST_F(RunningSumReplay, TermsOfTheGeneDiversityStageGiveTheLiteralBits) {
  Totals totals;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (int32_t n : {3, 4, 5, 8, 13, 31, 64, 65, 128, 200, 301}) {
    const Extended size = n;
    Terms terms = MakeTerms(n, [&](int32_t, int32_t) -> Extended {
      const double identity = uniform(random) < 0.1 ? 1.0 : uniform(random) * uniform(random);
      return ((1 - Extended{identity}) / (size - 1)) / (size - 2);
    });
    for (int32_t q = 1; q <= n; ++q) {  // symmetric, as pair identities are
      for (int32_t r = 1; r < q; ++r) terms[q][r] = terms[r][q];
    }
    ExpectSameSums(terms, "stage terms, n = " + std::to_string(n), totals);
  }
  EXPECT_GT(totals.counters.replayedStretches, 1000);
}

}  // namespace
}  // namespace vantrel
