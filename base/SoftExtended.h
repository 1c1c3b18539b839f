// The extended type computed in software, for platforms whose long double is
// not the x87 80-bit type: the same format (a 64-bit significand with an
// explicit integer bit, a 15-bit exponent, subnormals, infinities, NaNs) and
// the same results, bit for bit. Every operation is rounded once, to nearest
// with ties to even, from its exact value; the conversion to double rounds the
// extended value once more, as the hardware does when it stores a double.
// Faults are never trapped: an overflow gives an infinity, an invalid
// operation a NaN, as on the hardware with its exceptions masked.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#ifndef __SIZEOF_INT128__
#error "the software extended type needs a 128-bit integer type"
#endif

namespace vantrel {

// The stored form of an extended value, as the x87 lays it out in memory:
// the significand, then the sign and the biased exponent.
struct ExtendedBits {
  uint64_t significand;
  uint16_t signExponent;
  bool operator==(const ExtendedBits&) const = default;
};

class SoftExtended {
 public:
  __extension__ typedef unsigned __int128 Wide;

  constexpr SoftExtended() = default;
  SoftExtended(double value) {  // NOLINT(google-explicit-constructor): exact, as on the hardware
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
      *this = fraction == 0 ? Infinity(negative) : QuietNaN(negative, fraction << 11);
    } else if (biased == 0) {
      *this = fraction == 0 ? Zero(negative) : FromMagnitude(negative, fraction, -1074);
    } else {
      *this = FromMagnitude(negative, fraction | (uint64_t{1} << 52), biased - 1075);
    }
  }
  template <std::integral T>
  SoftExtended(T value) {  // NOLINT(google-explicit-constructor): exact up to 64 bits
    if constexpr (std::is_signed_v<T>) {
      const bool negative = value < 0;
      const uint64_t magnitude =
          negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      *this = magnitude == 0 ? Zero(false) : FromMagnitude(negative, magnitude, 0);
    } else {
      const uint64_t magnitude = value;
      *this = magnitude == 0 ? Zero(false) : FromMagnitude(false, magnitude, 0);
    }
  }

  static constexpr SoftExtended FromBits(ExtendedBits bits) {
    SoftExtended x;
    x.significand_ = bits.significand;
    x.signExponent_ = bits.signExponent;
    return x;
  }
  ExtendedBits Bits() const { return {significand_, signExponent_}; }

  // The nearest double, ties to even; beyond the double range an infinity.
  explicit operator double() const {
    const int exponent = Exponent() - kBias + 1023;  // the double's biased exponent
    if (exponent < 1 || exponent > 0x7FE) return DoubleOutsideNormals();
    uint64_t kept = significand_ >> 11;
    const uint64_t dropped = significand_ & 0x7FF;
    kept += dropped > 0x400 || (dropped == 0x400 && (kept & 1) != 0);
    const uint64_t carry = kept >> 53;  // rounded up to the next power of two
    const uint64_t biased = static_cast<uint64_t>(exponent) + carry;
    if (biased > 0x7FE) return std::bit_cast<double>(uint64_t{Negative()} << 63 | uint64_t{0x7FF} << 52);
    return std::bit_cast<double>(uint64_t{Negative()} << 63 | biased << 52 | ((kept >> carry) & ((uint64_t{1} << 52) - 1)));
  }
  // Truncation toward zero, for values within the integer type.
  template <std::integral T>
  explicit operator T() const {
    const uint64_t magnitude = TruncatedMagnitude();
    if constexpr (std::is_signed_v<T>) {
      return static_cast<T>(Negative() ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    } else {
      return static_cast<T>(magnitude);
    }
  }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return Add(a, -b); }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (!a.IsNormal() || !b.IsNormal()) return MultiplySpecial(a, b);
    return RoundWide(a.Negative() != b.Negative(), Wide{a.significand_} * b.significand_,
                     a.UlpExponent() + b.UlpExponent(), false);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (!a.IsNormal() || !b.IsNormal()) return DivideSpecial(a, b);
    return DivideSignificands(a.Negative() != b.Negative(), a.significand_, b.significand_,
                             a.UlpExponent() - b.UlpExponent());
  }
  friend SoftExtended operator-(SoftExtended a) {
    a.signExponent_ ^= 0x8000;
    return a;
  }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  friend bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);

  friend bool isnan(SoftExtended x) { return x.Exponent() == 0x7FFF && (x.significand_ << 1) != 0; }
  friend bool isinf(SoftExtended x) { return x.Exponent() == 0x7FFF && (x.significand_ << 1) == 0; }
  friend bool isfinite(SoftExtended x) { return x.Exponent() != 0x7FFF; }
  friend bool signbit(SoftExtended x) { return x.Negative(); }
  friend SoftExtended fabs(SoftExtended x) {
    x.signExponent_ &= 0x7FFF;
    return x;
  }
  friend SoftExtended sqrt(SoftExtended x);
  // x * 2^exponent, rounded like any other result.
  friend SoftExtended ldexp(SoftExtended x, int exponent) {
    if (!isfinite(x) || x.IsZero()) return x;
    const int scale = exponent < -40000 ? -40000 : exponent > 40000 ? 40000 : exponent;
    return RoundToExtended(x.Negative(), x.significand_, x.UlpExponent() + scale, false);
  }
  friend SoftExtended floor(SoftExtended x);
  // The nearest whole number, halves to the even neighbour.
  friend SoftExtended rint(SoftExtended x);

 private:
  static constexpr int kBias = 16383;
  static constexpr int kSmallestUlp = -16445;  // the exponent of the smallest subnormal

  bool Negative() const { return signExponent_ >> 15; }
  int Exponent() const { return signExponent_ & 0x7FFF; }
  // The value's magnitude is significand_ * 2^UlpExponent().
  int UlpExponent() const { return Exponent() == 0 ? kSmallestUlp : Exponent() - kBias - 63; }
  bool IsZero() const { return Exponent() == 0 && significand_ == 0; }
  // Neither zero, subnormal, infinite nor NaN.
  bool IsNormal() const { return Exponent() != 0 && Exponent() != 0x7FFF; }

  static SoftExtended Make(bool negative, int exponent, uint64_t significand) {
    SoftExtended x;
    x.significand_ = significand;
    x.signExponent_ = static_cast<uint16_t>((negative ? 0x8000 : 0) | exponent);
    return x;
  }
  static SoftExtended Zero(bool negative) { return Make(negative, 0, 0); }
  static SoftExtended Infinity(bool negative) { return Make(negative, 0x7FFF, uint64_t{1} << 63); }
  static SoftExtended QuietNaN(bool negative, uint64_t payload) {
    return Make(negative, 0x7FFF, payload | (uint64_t{3} << 62));
  }
  // The NaN that the hardware makes for an invalid operation.
  static SoftExtended DefaultNaN() { return QuietNaN(true, 0); }
  static SoftExtended PropagateNaN(SoftExtended a, SoftExtended b);

  // magnitude * 2^exponent, exact, for a magnitude of at most 64 bits.
  static SoftExtended FromMagnitude(bool negative, uint64_t magnitude, int exponent) {
    const int shift = std::countl_zero(magnitude);
    const int biased = exponent - shift + 63 + kBias;
    if (biased >= 1) return Make(negative, biased, magnitude << shift);
    return RoundToExtended(negative, magnitude, exponent, false);
  }
  // (magnitude + sticky fraction) * 2^exponent rounded to the format: sticky
  // says that nonzero bits were dropped below the magnitude's last bit.
  static SoftExtended RoundToExtended(bool negative, Wide magnitude, int exponent, bool sticky);
  // The same for a magnitude that is not zero, with a shortcut for a normal
  // result.
  static SoftExtended RoundWide(bool negative, Wide magnitude, int exponent, bool sticky) {
    const auto high = static_cast<uint64_t>(magnitude >> 64);
    const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(magnitude));
    magnitude <<= shift;
    const int biased = exponent - shift + 127 + kBias;  // of the magnitude's leading bit
    if (biased < 1 || biased >= 0x7FFF) return RoundToExtended(negative, magnitude, exponent - shift, sticky);
    uint64_t kept = static_cast<uint64_t>(magnitude >> 64);
    const auto dropped = static_cast<uint64_t>(magnitude);
    if ((dropped >> 63) != 0 && ((dropped << 1) != 0 || sticky || (kept & 1) != 0) && ++kept == 0) {
      return biased + 1 == 0x7FFF ? Infinity(negative) : Make(negative, biased + 1, uint64_t{1} << 63);
    }
    return Make(negative, biased, kept);
  }

  static SoftExtended Add(SoftExtended a, SoftExtended b) {
    if (a.Exponent() == 0x7FFF || b.Exponent() == 0x7FFF || a.IsZero() || b.IsZero()) return AddSpecial(a, b);
    // a is the larger magnitude: ordered by the stored exponent, then the significand.
    if (a.Exponent() < b.Exponent() || (a.Exponent() == b.Exponent() && a.significand_ < b.significand_)) {
      std::swap(a, b);
    }
    const int exponent = a.UlpExponent();
    const int distance = exponent - b.UlpExponent();
    // 62 spare bits below the significands; bits of b shifted out beyond them
    // leave a one in the last place, far below the rounding position.
    const Wide larger = Wide{a.significand_} << 62;
    const Wide smaller = Wide{b.significand_} << 62;
    Wide aligned = distance >= 128 ? 0 : smaller >> distance;
    if (distance >= 128 || (aligned << distance) != smaller) aligned |= 1;
    const Wide sum = a.Negative() == b.Negative() ? larger + aligned : larger - aligned;
    if (sum == 0) return Zero(false);
    return RoundWide(a.Negative(), sum, exponent - 62, false);
  }
  // (dividend / divisor) * 2^exponent, for significands with their top bit set.
  static SoftExtended DivideSignificands(bool negative, uint64_t dividend, uint64_t divisor, int exponent) {
    // A quotient of 64 or 65 bits, then two more bits and the remainder.
    const Wide numerator = Wide{dividend} << 64;
    Wide quotient = numerator / divisor, remainder = numerator % divisor;
    for (int bit = 0; bit < 2; ++bit) {
      remainder <<= 1;
      quotient <<= 1;
      if (remainder >= divisor) {
        remainder -= divisor;
        quotient |= 1;
      }
    }
    return RoundWide(negative, quotient, exponent - 66, remainder != 0);
  }
  static SoftExtended AddSpecial(SoftExtended a, SoftExtended b);
  static SoftExtended MultiplySpecial(SoftExtended a, SoftExtended b);
  static SoftExtended DivideSpecial(SoftExtended a, SoftExtended b);
  double DoubleOutsideNormals() const;
  uint64_t TruncatedMagnitude() const;

  uint64_t significand_ = 0;
  uint16_t signExponent_ = 0;
};

}  // namespace vantrel

// The limits of the format, as std::numeric_limits<long double> gives them
// for the x87 type.
template <>
class std::numeric_limits<vantrel::SoftExtended> {
  using E = vantrel::SoftExtended;

 public:
  static constexpr bool is_specialized = true, is_signed = true, is_integer = false, is_exact = false,
                        has_infinity = true, has_quiet_NaN = true, is_iec559 = true;
  static constexpr int digits = 64, radix = 2, min_exponent = -16381, max_exponent = 16384;
  static constexpr E min() { return E::FromBits({uint64_t{1} << 63, 1}); }
  static constexpr E max() { return E::FromBits({~uint64_t{0}, 0x7FFE}); }
  static constexpr E lowest() { return E::FromBits({~uint64_t{0}, 0xFFFE}); }
  static constexpr E epsilon() { return E::FromBits({uint64_t{1} << 63, 16383 - 63}); }
  static constexpr E denorm_min() { return E::FromBits({1, 0}); }
  static constexpr E infinity() { return E::FromBits({uint64_t{1} << 63, 0x7FFF}); }
  static constexpr E quiet_NaN() { return E::FromBits({uint64_t{3} << 62, 0x7FFF}); }
};
