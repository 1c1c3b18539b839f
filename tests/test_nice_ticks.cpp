// Round-number ticks: the step is 1, 2 or 5 times a power of ten, the one
// nearest to the range over the target count of intervals, the ticks
// cover the range, each is a whole multiple of the step, and the labels
// carry just the decimals the step needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "figures/NiceTicks.h"

namespace vantrel {
namespace {

struct TickCase {
  double low, high;
  int target;
  std::vector<std::string> labels;  // of every tick, in order
  double step;
};

TEST(NiceTicks, CoverTheRangeWithRoundSteps) {
  const TickCase cases[] = {
      {0, 0.0047, 5, {"0", "0.001", "0.002", "0.003", "0.004", "0.005"}, 0.001},
      {-0.0079, 0.0047, 5,
       {"-0.008", "-0.006", "-0.004", "-0.002", "0", "0.002", "0.004", "0.006"}, 0.002},
      {0, 10.5, 5, {"0", "2", "4", "6", "8", "10", "12"}, 2},
      {0, 16, 5, {"0", "5", "10", "15", "20"}, 5},
      {0, 100, 5, {"0", "20", "40", "60", "80", "100"}, 20},
      {1, 20, 5, {"0", "5", "10", "15", "20"}, 5},
      {0.3, 0.7, 4, {"0.3", "0.4", "0.5", "0.6", "0.7"}, 0.1},
      {0.52, 0.975, 5, {"0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}, 0.1},
      {6.6, 14.7, 5, {"6", "8", "10", "12", "14", "16"}, 2},
      {-3, -3, 5, {"-4.5", "-4.0", "-3.5", "-3.0", "-2.5", "-2.0", "-1.5"}, 0.5},  // widened
      {0, 0, 5, {"-1.0", "-0.5", "0", "0.5", "1.0"}, 0.5},
      {1234, 98765, 3, {"0", "50000", "100000"}, 50000},
      {0, 9.9, 1, {"0", "10"}, 10},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
    const Ticks ticks = NiceTicks(c.low, c.high, c.target);
    EXPECT_DOUBLE_EQ(c.step, ticks.step);
    std::vector<std::string> labels;
    for (double value : ticks.values) {
      labels.push_back(TickText(value, ticks.decimals));
      const double multiple = value / ticks.step;
      EXPECT_NEAR(std::nearbyint(multiple), multiple, 1e-9) << value;
    }
    EXPECT_EQ(c.labels, labels);
    EXPECT_LE(ticks.values.front(), std::min(c.low, c.high) + 1e-12);
    EXPECT_GE(ticks.values.back(), std::max(c.low, c.high) - 1e-12);
  }
}

TEST(NiceTicks, RoundUpGivesTheNextRoundStride) {
  const std::pair<double, double> cases[] = {{1, 1},    {1.01, 2},  {2, 2},     {2.9, 5},
                                             {5, 5},    {7.3, 10},  {42.5, 50}, {51, 100},
                                             {0.3, 0.5}, {0.1, 0.1}};
  for (const auto& [value, stride] : cases) EXPECT_DOUBLE_EQ(stride, RoundUp(value)) << value;
}

TEST(NiceTicks, LabelsOfNearlyRoundValuesAndOfZero) {
  EXPECT_EQ("0.3", TickText(0.1 * 3, 1));
  EXPECT_EQ("0", TickText(-0.0, 2));
  EXPECT_EQ("0", TickText(-1e-20, 3));
  EXPECT_EQ("-0.25", TickText(-0.25, 2));
  EXPECT_EQ("1000000", TickText(1e6, 0));
}

// Values so large beside their spread that the steps between them are
// below their precision (2 + 4e-16 and 2 + 8e-16; 1e17 and 1e17 + 64) give a
// bounded, ordered set of ticks covering them, not a loop that never ends.
TEST(NiceTicks, ValuesBeyondTheirPrecisionGiveFewTicks) {
  for (const auto& [low, high] : {std::pair{2.0, 2.0 + 8e-16}, std::pair{1e17, 1e17 + 64}}) {
    const Ticks ticks = NiceTicks(low, high, 5);
    ASSERT_FALSE(ticks.values.empty());
    EXPECT_LE(ticks.values.size(), 1001u);
    EXPECT_TRUE(std::is_sorted(ticks.values.begin(), ticks.values.end()));
    EXPECT_LE(ticks.values.front(), low);
    EXPECT_GE(ticks.values.back(), high);
  }
}

}  // namespace
}  // namespace vantrel
