// The normal distribution in the extended type against values computed to
// 50 digits (mpmath 1.3: ncdf, a root of ncdf, exp), within the tolerances
// that docs/normal-distribution.md states, and its bits pinned, which every
// platform must give.
#include "analysis/NormalDistribution.h"

#include <cmath>
#include <vector>

#include "TestSupport.h"

namespace vantrel {
namespace {

// A reference value (high + low) 2^exponent, high + low being the value's
// significand to about 2^-106.
struct Reference {
  double high, low;
  int exponent;
  Extended Value() const {
    using std::ldexp;
    return ldexp(Extended{high} + Extended{low}, exponent);
  }
};

struct Case {
  double argument;
  Reference expected;
};

// |computed - expected| <= relative |expected| + absolute.
void ExpectClose(Extended computed, const Reference& reference, double relative, double absolute, double argument) {
  using std::fabs;
  const Extended expected = reference.Value();
  const Extended error = fabs(computed - expected);
  const Extended allowed = Extended{relative} * fabs(expected) + Extended{absolute};
  EXPECT_TRUE(error <= allowed) << "at " << argument << ": error " << static_cast<double>(error) << ", allowed "
                                << static_cast<double>(allowed);
}

TEST(NormalDistribution, ExponentialIsWithinEightUnitsOfTheLastPlace) {
  const std::vector<Case> cases{
      {-11000.0, {0.6392934516718558, -5.471243986086053e-17, -15869}},
      {-745.25, {0.889780124360225, -3.0851008348641545e-17, -1075}},
      {-100.0, {0.8296046646041578, -3.502337588039084e-17, -144}},
      {-1.0, {0.7357588823428847, -2.4857507345576725e-17, -1}},
      {-0.3, {0.7408182206817179, -1.805530505953e-18, 0}},
      {-1e-10, {0.9999999999, 8.279037096265651e-18, 0}},
      {0.0, {0.5, 0.0, 1}},
  };
  for (const Case& c : cases) ExpectClose(NegativeExponential(c.argument), c.expected, 0x1p-61, 0, c.argument);
  EXPECT_EQ(0, NegativeExponential(-12000));
}

TEST(NormalDistribution, DistributionIsWithinThirtyTwoUnitsOfTheLastPlace) {
  // Both sides of the change from the series to the continued fraction
  // (2), the far tail (below every normal double at -37.5) and the upper
  // side.
  const std::vector<Case> cases{
      {-37.5, {0.5174382180589366, -3.9056979838996535e-17, -1020}},
      {-20.3, {0.5238640912540398, 3.693152220523381e-18, -302}},
      {-8.0, {0.7004178931044238, 2.8052774481110846e-17, -50}},
      {-3.0, {0.6911477921946084, -2.58758998315943e-17, -9}},
      {-2.0, {0.7280042223417347, -4.431924194684703e-17, -5}},
      {-1.9999999, {0.7280043951128449, -2.0333442243774645e-17, -5}},
      {-1.0, {0.6346210157258282, 1.9787421160714534e-17, -2}},
      {-0.1, {0.920344325445942, 8.473493032324538e-18, -1}},
      {0.0, {0.5, 0.0, 0}},
      {0.5, {0.6914624612740131, -1.4568778275699303e-17, 0}},
      {1.96, {0.9750021048517795, 4.742813138837743e-17, 0}},
      {5.0, {0.9999997133484281, 4.434127499629886e-17, 0}},
  };
  for (const Case& c : cases) ExpectClose(NormalDistribution(c.argument), c.expected, 0x1p-59, 0, c.argument);
  EXPECT_EQ(0, NormalDistribution(-152));
  EXPECT_EQ(1, NormalDistribution(152));
}

TEST(NormalDistribution, QuantileIsWithinThirtyTwoUnitsOfTheLastPlace) {
  // Near the centre the quantile is known only as well as p allows: there
  // an absolute 2^-62 (p = 0.4999).
  const std::vector<Case> cases{
      {1e-300, {-0.5788608796775188, 2.0086314305357425e-17, 6}},
      {1e-17, {-0.5308620765068499, 3.2305813811433995e-17, 4}},
      {1e-10, {-0.7951676128005071, 4.8279916768932575e-17, 3}},
      {0.001, {-0.7725580765419534, 2.5215950940366072e-17, 2}},
      {0.025, {-0.9799819922700271, 2.984873833560452e-17, 1}},
      {0.1, {-0.6407757827723002, -3.344708744059737e-17, 1}},
      {0.3, {-0.5244005127080408, -3.7982303657688484e-17, 0}},
      {0.4999, {-0.5133574760202393, -5.492980424982639e-17, -11}},
      {0.6, {0.5066942062715994, 3.717025164956142e-17, -1}},
      {0.975, {0.9799819922700269, 1.4108289817226524e-17, 1}},
      {0.999999999, {0.7497258774502047, -1.3551311643495835e-17, 3}},
  };
  for (const Case& c : cases) ExpectClose(NormalQuantile(c.argument), c.expected, 0x1p-59, 0x1p-62, c.argument);
  EXPECT_EQ(0, NormalQuantile(0.5));
}

TEST(NormalDistribution, QuantileUndoesTheDistribution) {
  for (const double x : {-30.0, -6.5, -2.0, -0.75, 0.001, 1.25}) {
    EXPECT_NEAR(x, static_cast<double>(NormalQuantile(NormalDistribution(x))), 1e-15 * std::fabs(x));
  }
}

TEST(NormalDistribution, EveryPlatformGivesTheSameBits) {
  // From + - * / alone: the x87 hardware, the software type and an aarch64
  // build give these bits.
  struct Pinned {
    double p;
    ExtendedBits bits;
  };
  const std::vector<Pinned> pinned{{0.025, {0xfae0198f77fc25d7, 0xbfff}},
                                   {0.975, {0xfae0198f77fc190b, 0x3fff}},
                                   {1e-10, {0xcb901acbd10aa485, 0xc001}},
                                   {0.4999, {0x836b6542a9fe08f3, 0xbff3}}};
  for (const Pinned& c : pinned) EXPECT_EQ(c.bits, BitsOf(NormalQuantile(c.p))) << c.p;
}

}  // namespace
}  // namespace vantrel
