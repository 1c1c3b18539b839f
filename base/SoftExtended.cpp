// The software extended type's rounding and its operations that do not fit
// in a line: every result is the exact value rounded once.
#include "base/SoftExtended.h"

#include <algorithm>
#include <utility>

namespace vantrel {
namespace {

using Wide = SoftExtended::Wide;

// Carries the slower paths of the software extended arithmetic; the header's inline operators
// handle normal operands and send the rest here. RoundAt picks the unit of the last place and
// rounds once to nearest even, for both RoundToExtended and the conversion to double. The *Special
// functions settle NaNs first, then infinities and zeros, so that the arithmetic after them sees
// finite nonzero values. Square root, floor and rint work on the significand as a whole number.
int BitLength(Wide value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<uint64_t>(value));
}

struct Rounded {
  uint64_t significand;  // below 2^precision; at least 2^(precision-1) unless at the smallest ulp
  int ulpExponent;
};

// (magnitude + sticky fraction) * 2^exponent rounded to nearest, ties to
// even, to `precision` bits with no unit below 2^smallestUlp. The magnitude
// is not zero, and when sticky is set its last bit lies below the unit.
Rounded RoundAt(Wide magnitude, int exponent, bool sticky, int precision, int smallestUlp) {
  // The larger of two candidate units wins: the one that leaves `precision` bits, or the format's
  // smallest, which leaves fewer bits for a subnormal.
  int ulp = std::max(exponent + BitLength(magnitude) - precision, smallestUlp);
  const int shift = ulp - exponent;
  Wide kept;
  if (shift <= 0) {
    kept = magnitude << -shift;
  } else {
    bool half, rest;
    // Shifting a 128-bit value by 128 or more is undefined, hence the separate cases. Beyond 128
    // the magnitude is under half a unit and rounds to zero.
    if (shift > 128) {
      kept = 0;
      half = false;
      rest = true;
    } else if (shift == 128) {
      kept = 0;
      half = (magnitude >> 127) != 0;
      rest = (magnitude << 1) != 0;
    } else {
      kept = magnitude >> shift;
      const Wide dropped = magnitude - (kept << shift);
      const Wide halfBit = Wide{1} << (shift - 1);
      half = (dropped & halfBit) != 0;
      rest = (dropped & (halfBit - 1)) != 0;
    }
    // With precision 2, magnitude 7 and exponent 0, the shift is 1 and kept is 3 with a half
    // dropped; 3 is odd, so kept becomes 4, renormalized below to 2 with ulp 2, which is 8.
    if (half && (rest || sticky || (kept & 1) != 0)) ++kept;
  }
  if ((kept >> precision) != 0) {  // rounded up to the next power of two
    kept >>= 1;
    ++ulp;
  }
  return {static_cast<uint64_t>(kept), ulp};
}

}  // namespace

SoftExtended SoftExtended::RoundToExtended(bool negative, Wide magnitude, int exponent, bool sticky) {
  const Rounded r = RoundAt(magnitude, exponent, sticky, 64, kSmallestUlp);
  if ((r.significand >> 63) == 0) return Make(negative, 0, r.significand);  // subnormal or zero
  // A subnormal that rounds up to 2^63 lands here with biased exponent 1, the smallest normal,
  // because -16445 + 63 + 16383 = 1.
  const int biased = r.ulpExponent + 63 + kBias;
  return biased >= 0x7FFF ? Infinity(negative) : Make(negative, biased, r.significand);
}

double SoftExtended::DoubleOutsideNormals() const {
  const uint64_t sign = uint64_t{Negative()} << 63;
  if (Exponent() == 0x7FFF) {
    // The integer bit and the low 11 bits go. Setting the quiet bit also keeps the fraction
    // nonzero, without which the result would read as an infinity.
    const uint64_t payload = isnan(*this) ? (significand_ << 1 >> 12) | (uint64_t{1} << 51) : 0;
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | payload);
  }
  if (significand_ == 0) return std::bit_cast<double>(sign);
  const Rounded r = RoundAt(significand_, UlpExponent(), false, 53, -1074);
  if ((r.significand >> 52) == 0) return std::bit_cast<double>(sign | r.significand);
  const int biased = r.ulpExponent + 52 + 1023;
  if (biased >= 0x7FF) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  return std::bit_cast<double>(sign | (uint64_t(biased) << 52) | (r.significand & ((uint64_t{1} << 52) - 1)));
}

uint64_t SoftExtended::TruncatedMagnitude() const {
  if (Exponent() == 0x7FFF) return 0;
  const int exponent = UlpExponent();
  // Shifts of 64 or more are undefined; here the value is either a multiple of 2^64 or below 1, so
  // its low 64 whole bits are zero.
  if (exponent >= 64 || exponent <= -64) return 0;
  return exponent >= 0 ? significand_ << exponent : significand_ >> -exponent;
}

SoftExtended SoftExtended::PropagateNaN(SoftExtended a, SoftExtended b) {
  const uint64_t quiet = uint64_t{1} << 62;
  if (isnan(a) && isnan(b)) {
    // Both significands are compared as if already quiet, so a signaling NaN does not lose merely
    // for lacking that bit.
    const SoftExtended& larger = (a.significand_ | quiet) >= (b.significand_ | quiet) ? a : b;
    return QuietNaN(larger.Negative(), larger.significand_);
  }
  const SoftExtended& nan = isnan(a) ? a : b;
  return QuietNaN(nan.Negative(), nan.significand_);
}

SoftExtended SoftExtended::AddSpecial(SoftExtended a, SoftExtended b) {
  if (isnan(a) || isnan(b)) return PropagateNaN(a, b);
  if (isinf(a)) return isinf(b) && a.Negative() != b.Negative() ? DefaultNaN() : a;
  if (isinf(b)) return b;
  // Zeros of opposite sign add to +0; only two negative zeros give -0.
  if (a.IsZero() && b.IsZero()) return Zero(a.Negative() && b.Negative());
  return a.IsZero() ? b : a;
}

SoftExtended SoftExtended::MultiplySpecial(SoftExtended a, SoftExtended b) {
  const bool negative = a.Negative() != b.Negative();
  if (isnan(a) || isnan(b)) return PropagateNaN(a, b);
  if (isinf(a) || isinf(b)) return a.IsZero() || b.IsZero() ? DefaultNaN() : Infinity(negative);
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  // Only finite nonzero operands get here, at least one of them subnormal when called from
  // operator*; RoundWide normalizes the product.
  return RoundWide(negative, Wide{a.significand_} * b.significand_, a.UlpExponent() + b.UlpExponent(), false);
}

SoftExtended SoftExtended::DivideSpecial(SoftExtended a, SoftExtended b) {
  const bool negative = a.Negative() != b.Negative();
  if (isnan(a) || isnan(b)) return PropagateNaN(a, b);
  if (isinf(a)) return isinf(b) ? DefaultNaN() : Infinity(negative);
  if (isinf(b)) return Zero(negative);
  if (b.IsZero()) return a.IsZero() ? DefaultNaN() : Infinity(negative);
  if (a.IsZero()) return Zero(negative);
  // DivideSignificands needs both top bits set, so subnormals are shifted up and their exponents
  // lowered to match: significand 1 becomes 2^63 with exponent -16445 - 63.
  const int shiftA = std::countl_zero(a.significand_), shiftB = std::countl_zero(b.significand_);
  return DivideSignificands(negative, a.significand_ << shiftA, b.significand_ << shiftB,
                            (a.UlpExponent() - shiftA) - (b.UlpExponent() - shiftB));
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  if (isnan(a) || isnan(b)) return std::partial_ordering::unordered;
  // Must precede the sign test, or -0 would compare less than +0.
  if (a.IsZero() && b.IsZero()) return std::partial_ordering::equivalent;
  if (a.Negative() != b.Negative()) return a.Negative() ? std::partial_ordering::less : std::partial_ordering::greater;
  const auto magnitudes = std::pair(a.Exponent(), a.significand_) <=> std::pair(b.Exponent(), b.significand_);
  // For two negatives the larger magnitude is the lesser value, so the order is reversed.
  return a.Negative() ? 0 <=> magnitudes : magnitudes <=> 0;
}

SoftExtended sqrt(SoftExtended x) {
  using E = SoftExtended;
  if (isnan(x)) return E::PropagateNaN(x, x);
  // Tested before the sign so that -0 returns itself rather than a NaN.
  if (x.IsZero()) return x;
  if (x.Negative()) return E::DefaultNaN();
  if (isinf(x)) return x;
  const int normalize = std::countl_zero(x.significand_);
  const int exponent = x.UlpExponent() - normalize;
  // The radicand as a 127- or 128-bit whole number with an even exponent.
  const int spread = (exponent & 1) != 0 ? 63 : 64;
  Wide rest = Wide{x.significand_ << normalize} << spread;
  Wide root = 0;
  // Finds the root one binary digit at a time, from the highest power of four down; afterwards
  // root is the whole part of the square root and rest is the radicand minus root squared.
  for (Wide bit = Wide{1} << 126; bit != 0; bit >>= 2) {
    if (rest >= root + bit) {
      rest -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  // One more bit of the root (never exactly a half), then the remainder.
  const Wide nextBit = rest > root ? 1 : 0;
  // For x = 4 the exponent is -61 and the spread 63, so the radicand is 2^126 and root 2^63;
  // doubled to 2^64 and scaled by 2^(-62 - 1), it gives 2.
  return E::RoundToExtended(false, (root << 1) | nextBit, (exponent - spread) / 2 - 1, rest != 0);
}

SoftExtended floor(SoftExtended x) {
  using E = SoftExtended;
  if (isnan(x)) return E::PropagateNaN(x, x);
  const int exponent = x.UlpExponent();
  if (isinf(x) || x.IsZero() || exponent >= 0) return x;
  const Wide significand = x.significand_;
  const Wide whole = exponent <= -64 ? 0 : significand >> -exponent;
  const bool fraction = exponent <= -64 || (whole << -exponent) != significand;
  // Dropping the fraction moves a negative value up, so one is added back to its magnitude: -2.5
  // has whole 2 and becomes -3.
  const Wide magnitude = whole + (x.Negative() && fraction ? 1 : 0);
  if (magnitude == 0) return E::Zero(false);
  return E::FromMagnitude(x.Negative(), static_cast<uint64_t>(magnitude), 0);
}

SoftExtended rint(SoftExtended x) {
  using E = SoftExtended;
  if (isnan(x)) return E::PropagateNaN(x, x);
  const int exponent = x.UlpExponent();
  if (isinf(x) || x.IsZero() || exponent >= 0) return x;
  Wide whole = 0;
  // Below -64 the value is less than one half and rounds to zero; at exactly -64 it may still
  // round to 1.
  if (exponent >= -64) {
    const Wide significand = x.significand_;
    const int shift = -exponent;
    whole = significand >> shift;
    const Wide dropped = significand - (whole << shift), halfBit = Wide{1} << (shift - 1);
    if ((dropped & halfBit) != 0 && ((dropped & (halfBit - 1)) != 0 || (whole & 1) != 0)) ++whole;
  }
  // Unlike floor, a zero result keeps the sign of x: -0.25 gives -0.
  if (whole == 0) return E::Zero(x.Negative());
  return E::FromMagnitude(x.Negative(), static_cast<uint64_t>(whole), 0);
}

}  // namespace vantrel
