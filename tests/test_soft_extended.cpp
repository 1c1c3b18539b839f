// The software extended type: bit for bit the x87 hardware's results, and the
// hardware's precision control set to 64 bits.
#include "base/SoftExtended.h"

#include <cmath>
#include <cstdint>

#include "ExtendedAgreement.h"
#include "TestSupport.h"
#include "base/Arithmetic.h"

namespace vantrel {
namespace {

using testing::Agreement;
using testing::ExtendedAgreement;
using testing::Hardware;
using testing::HardwareBits;

// Compares the software type with the hardware on random operands. The fixed seed lets a failing
// run be repeated. The verdict rests on the count in disagreeing, and the texts in disagreements
// are added only to show examples.
TEST(SoftExtended, AgreesWithTheHardwareOnRandomOperands) {
  ExtendedAgreement run(20261216);
  run.Run(1500000);
  const Agreement& found = run.Result();
  EXPECT_EQ(0u, found.disagreeing) << found.disagreements.size() << " shown";
  for (const std::string& text : found.disagreements) ADD_FAILURE() << text;
  // The operands reach the hard cases.
  EXPECT_GT(found.subnormals, 10000u);
  // Without these lower bounds the comparison could pass on ordinary operands alone.
  EXPECT_GT(found.infinities, 10000u);
  EXPECT_GT(found.cancelledToZero, 10000u);
  EXPECT_GT(found.subnormalDoubles, 1000u);
}

TEST(SoftExtended, RoundsTiesToEvenOnceAndOnceMoreToDouble) {
  // Just above 1 a 64-bit significand moves in steps of 2^-63, so half is exactly half a step and
  // quarter lies below it.
  const long double half = 0x1p-64L, quarter = 0x1p-65L;
  struct Case {
    const char* what;
    long double hardware;
    SoftExtended software;
  } cases[] = {
      {"1 + half an ulp, a tie to the even 1", 1.0L + half, SoftExtended(1.0) + SoftExtended(0x1p-64)},
      {"1 + 3 half ulps, a tie to the even above", (1.0L + 2 * half) + half,
       (SoftExtended(1.0) + SoftExtended(0x1p-63)) + SoftExtended(0x1p-64)},
      {"1 + a quarter ulp", 1.0L + quarter, SoftExtended(1.0) + SoftExtended(0x1p-65)},
      {"the largest value doubled", 0x1.fffffffffffffffep16383L * 2,
       SoftExtended::FromBits({~uint64_t{0}, 0x7FFE}) * SoftExtended(2)},
      {"the smallest subnormal halved, a tie to zero", 0x1p-16445L / 2,
       SoftExtended::FromBits({1, 0}) / SoftExtended(2)},
      {"three smallest subnormals halved, a tie to four", 0x3p-16445L / 2,
       SoftExtended::FromBits({3, 0}) / SoftExtended(2)},
      {"the smallest normal less the smallest subnormal", 0x1p-16382L - 0x1p-16445L,
       SoftExtended::FromBits({uint64_t{1} << 63, 1}) - SoftExtended::FromBits({1, 0})},
      {"x - x, a positive zero", -3.0L - -3.0L, SoftExtended(-3.0) - SoftExtended(-3.0)},
      {"rint of 2.5", std::rint(2.5L), rint(SoftExtended(2.5))},
      {"rint of -0.25, a negative zero", std::rint(-0.25L), rint(SoftExtended(-0.25))},
      {"floor of -0.25", std::floor(-0.25L), floor(SoftExtended(-0.25))},
      {"sqrt of 2", std::sqrt(2.0L), sqrt(SoftExtended(2))},
  };
  for (const Case& c : cases) {
    // The bits tell a negative zero from a positive one, which the comparison of doubles below
    // takes as equal.
    EXPECT_EQ(HardwareBits(c.hardware), c.software.Bits()) << c.what;
    EXPECT_EQ(static_cast<double>(c.hardware), static_cast<double>(c.software)) << c.what;
  }
  // 1 + 2^-53 + 2^-63 lies above the double half: one rounding gives the
  // double above.
  const SoftExtended aboveHalf = (SoftExtended(1.0) + SoftExtended(0x1p-53)) + SoftExtended(0x1p-63);
  EXPECT_EQ(1 + 0x1p-52, static_cast<double>(aboveHalf));
  EXPECT_EQ(static_cast<double>(Hardware(aboveHalf.Bits())), static_cast<double>(aboveHalf));
}

// Whole multiples (of at most 64 bits) divided back: exact quotients, whose
// digits the division's estimate may put one below the exact digit.
TEST(SoftExtended, DividesWholeMultiplesBackExactly) {
  // The four long bases end in an even hex digit, so their significands need at most 52 bits; a
  // multiple up to 4000 adds at most 12, and the product fits 64 bits without rounding.
  const double bases[] = {0x1.823eca63d6cdap0, 0x1.4854bf0fa14fap0, 0x1.9dbbda5b3bef2p0, 0x1.ffffffffffffep0, 3.0};
  int disagreeing = 0;
  for (const double base : bases) {
    for (int multiple = 1; multiple <= 4000; ++multiple) {
      const long double hardware = (static_cast<long double>(base) * multiple) / base;
      const SoftExtended software = (SoftExtended(base) * SoftExtended(multiple)) / SoftExtended(base);
      // The second condition catches a wrong quotient even if both sides agree on it.
      if (HardwareBits(hardware) != software.Bits() || software != SoftExtended(multiple)) {
        if (disagreeing++ == 0) ADD_FAILURE() << "first: " << base << " * " << multiple << " / " << base;
      }
    }
  }
  EXPECT_EQ(0, disagreeing);
}

#ifdef VANTREL_HARDWARE_EXTENDED
// Stores the x87 control word. Its bits under 0x300 select the precision: 0x300 for 64-bit
// significands, 0x200 for 53.
uint16_t ControlWord() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

TEST(SoftExtended, HardwarePrecisionControlIsSetTo64Bits) {
  EXPECT_EQ(0x300, ControlWord() & 0x300) << "at start";
  // Lowers the precision first, so that the check after SetExtendedPrecision can't pass on a
  // setting that was there before.
  const uint16_t doublePrecision = static_cast<uint16_t>((ControlWord() & ~0x300) | 0x200);
  __asm__ volatile("fldcw %0" : : "m"(doublePrecision));
  SetExtendedPrecision();
  EXPECT_EQ(0x300, ControlWord() & 0x300);
  // volatile keeps the sum from being worked out at compile time. With 53-bit significands 1 +
  // 2^-63 would round back to 1.
  volatile long double one = 1;
  EXPECT_NE(one, one + 0x1p-63L) << "64-bit significands";
}
#endif

}  // namespace
}  // namespace vantrel
