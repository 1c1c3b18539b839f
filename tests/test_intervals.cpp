// The kinds of bootstrap interval: the percentile interval between order
// statistics, the basic interval as its reflection about the estimate, the
// centred interval as its reflection about the replicates' mean moved to
// the estimate, and the BCa interval against R's boot.ci on stored cases.
#include "analysis/Intervals.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace vantrel {
namespace {

TEST(Intervals, QuantilesLieBetweenOrderStatistics) {
  const std::vector<double> sorted{1, 2, 4, 8, 16};
  EXPECT_EQ(1, Quantile(sorted, 0));
  EXPECT_EQ(16, Quantile(sorted, 1));
  EXPECT_EQ(4, Quantile(sorted, 0.5));
  EXPECT_EQ(3, Quantile(sorted, 0.375));  // position 1.5: halfway from 2 to 4
  EXPECT_EQ(7, Quantile({7}, 0.025));
}

TEST(Intervals, TheKindsCompared) {
  // Nine values 1 .. 9 at the level 0.8: the percentile interval is
  // [q(0.1), q(0.9)] = [1.8, 8.2]; the basic interval reflects it about the
  // estimate; BCa without bias (the estimate in the middle) nor
  // acceleration takes the order statistics at (m + 1) 0.1 = 1 and
  // (m + 1) 0.9 = 9 themselves.
  const std::vector<double> sorted{1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    IntervalKind kind;
    double estimate, acceleration, lo, hi;
  };
  const Case cases[] = {
      {IntervalKind::Percentile, 5, 0, 1.8, 8.2},
      {IntervalKind::Percentile, 2, 0, 1.8, 8.2},
      {IntervalKind::Basic, 5, 0, 1.8, 8.2},
      {IntervalKind::Basic, 4, 0, 8 - 8.2, 8 - 1.8},
      {IntervalKind::Basic, 9.5, 0, 19 - 8.2, 19 - 1.8},
      {IntervalKind::Centred, 5, 0, 1.8, 8.2},  // the mean is 5
      {IntervalKind::Centred, 4, 0, 9 - 8.2, 9 - 1.8},
      {IntervalKind::Centred, 9.5, 0, 14.5 - 8.2, 14.5 - 1.8},
      {IntervalKind::Bca, 5.5, 0, 1, 9},  // 5 of 9 below: a small bias
  };
  for (const Case& c : cases) {
    const Bounds bounds = IntervalOf(c.kind, sorted, c.estimate, c.acceleration, 0.8);
    if (c.kind == IntervalKind::Bca) {
      // 5 of 9 below: z0 = Φ⁻¹(5/9) shifts both ends up, less than one
      // order statistic each.
      EXPECT_GT(bounds.lo, 1) << NameOf(c.kind);
      EXPECT_LT(bounds.lo, 2) << NameOf(c.kind);
      EXPECT_EQ(9, bounds.hi) << NameOf(c.kind);  // (m + 1) α ≥ m: the largest
    } else {
      EXPECT_NEAR(c.lo, bounds.lo, 1e-15) << NameOf(c.kind) << " " << c.estimate;
      EXPECT_NEAR(c.hi, bounds.hi, 1e-15) << NameOf(c.kind) << " " << c.estimate;
    }
  }
  // An acceleration moves BCa's ends the way of the skewness it measures.
  const Bounds plain = IntervalOf(IntervalKind::Bca, sorted, 5.5, 0, 0.6);
  const Bounds skewed = IntervalOf(IntervalKind::Bca, sorted, 5.5, 0.1, 0.6);
  EXPECT_GT(skewed.lo, plain.lo);
  EXPECT_GT(skewed.hi, plain.hi);
}

TEST(Intervals, EveryKindIsTheValueWhereEveryReplicateGaveTheEstimate) {
  for (const IntervalKindName& kind : kIntervalKinds) {
    const Bounds bounds = IntervalOf(kind.kind, {3, 3, 3}, 3, std::nan(""), 0.95);
    EXPECT_EQ(3, bounds.lo) << kind.name;
    EXPECT_EQ(3, bounds.hi) << kind.name;
  }
}

TEST(Intervals, BcaHasNoIntervalWhereTheEstimateLiesBeyondEveryReplicate) {
  for (double estimate : {0.5, 3.5}) {
    const Bounds bounds = IntervalOf(IntervalKind::Bca, {1, 2, 3}, estimate, 0, 0.95);
    EXPECT_TRUE(std::isnan(bounds.lo) && std::isnan(bounds.hi)) << estimate;
  }
  EXPECT_TRUE(std::isnan(IntervalOf(IntervalKind::Bca, {1, 2, 3}, 2.5, std::nan(""), 0.95).lo));
}

TEST(Intervals, KindsByName) {
  for (const IntervalKindName& kind : kIntervalKinds) {
    EXPECT_EQ(kind.kind, IntervalKindNamed(kind.name));
    EXPECT_STREQ(kind.name, NameOf(kind.kind));
  }
  EXPECT_FALSE(IntervalKindNamed("BCa"));
  EXPECT_FALSE(IntervalKindNamed(""));
}

TEST(Intervals, AccelerationWeighsEachInfluenceByItsCount) {
  // Two influences of -1 and one of 2, given as a weight and as repeats.
  const double weighted = Acceleration({{-1, 2}, {2, 1}});
  EXPECT_EQ(Acceleration({{-1, 1}, {-1, 1}, {2, 1}}), weighted);
  EXPECT_NEAR(6.0 / (6 * std::pow(6.0, 1.5)), weighted, 1e-17);
  EXPECT_EQ(0, Acceleration({{0, 3}}));
}

// One stored case: what R was given and what boot.ci gave.
struct BcaCase {
  std::string name;
  double level = 0, estimate = 0, lo = 0, hi = 0;
  std::vector<double> replicates;
  std::vector<Influence> influences;
};

std::vector<BcaCase> ReadBcaCases() {
  std::ifstream file(std::string(VANTREL_FIXTURES) + "/bca-cases.txt");
  std::vector<BcaCase> cases;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "case") {
      words >> cases.emplace_back().name;
      continue;
    }
    BcaCase& current = cases.back();
    if (key == "level") words >> current.level;
    if (key == "estimate") words >> current.estimate;
    if (key == "bca") words >> current.lo >> current.hi;
    for (double value; key == "replicates" && words >> value;) current.replicates.push_back(value);
    for (double value, weight; key == "influence" && words >> value >> weight;) {
      current.influences.push_back({value, weight});
    }
  }
  return cases;
}

TEST(Intervals, BcaAsRsBootCiGivesIt) {
  const std::vector<BcaCase> cases = ReadBcaCases();
  ASSERT_EQ(5u, cases.size());
  for (const BcaCase& c : cases) {
    std::vector<double> sorted = c.replicates;
    std::sort(sorted.begin(), sorted.end());
    const Bounds bounds = IntervalOf(IntervalKind::Bca, sorted, c.estimate, Acceleration(c.influences), c.level);
    EXPECT_NEAR(c.lo, bounds.lo, 1e-12) << c.name;
    EXPECT_NEAR(c.hi, bounds.hi, 1e-12) << c.name;
  }
}

}  // namespace
}  // namespace vantrel
