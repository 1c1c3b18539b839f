// The software extended type against the x87 hardware, bit for bit, on random
// operands: every operation (ldexp too), the conversions from and to double
// and from the integers. The operands mix ordinary values, short significands
// (which make exact ties), subnormals, values near the overflow bound, near
// neighbours (cancellation), signed zeros, infinities and NaNs. Shared by the
// test and by vantrel-extended-agreement, which runs as many cases as asked.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/SoftExtended.h"

namespace vantrel::testing {

inline ExtendedBits HardwareBits(long double value) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return bits;
}

inline long double Hardware(ExtendedBits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signExponent, 2);
  return value;
}

// What a run of cases found: how many results fell in each hard class, and
// the first disagreements, described.
struct Agreement {
  uint64_t cases = 0, results = 0, subnormals = 0, infinities = 0, cancelledToZero = 0, subnormalDoubles = 0,
           disagreeing = 0;
  std::vector<std::string> disagreements;
};

class ExtendedAgreement {
 public:
  explicit ExtendedAgreement(uint64_t seed) : random_(seed) {}

  void Run(uint64_t cases) {
    for (uint64_t i = 0; i < cases; ++i) OneCase();
  }
  const Agreement& Result() const { return agreement_; }

 private:
  uint64_t Below(uint64_t bound) { return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random_); }
  uint64_t Bits64() { return random_(); }

  // A significand with its integer bit set: random, or of few bits.
  uint64_t Significand() {
    if (Below(3) == 0) {
      const int length = 1 + static_cast<int>(Below(64));
      return (Bits64() | 1 | (uint64_t{1} << 63)) << (64 - length) | (uint64_t{1} << 63);
    }
    return Bits64() | (uint64_t{1} << 63);
  }
  ExtendedBits Finite(int exponent) {
    const uint16_t sign = Below(2) ? 0x8000 : 0;
    if (exponent <= 0) return {Significand() >> (1 + Below(63)), sign};  // subnormal
    return {Significand(), static_cast<uint16_t>(sign | exponent)};
  }

  // One operand, checking on the way the conversions that can make it.
  ExtendedBits Operand() {
    switch (Below(10)) {
      case 0: return Finite(1 + static_cast<int>(Below(32766)));
      case 1:
      case 2: return Finite(16383 - 80 + static_cast<int>(Below(160)));
      case 3: return Finite(static_cast<int>(Below(140)) - 70);   // subnormals and the smallest normals
      case 4: return Finite(32766 - static_cast<int>(Below(70)));  // near the overflow bound
      case 5: {
        uint64_t bits = Bits64();
        if (Below(4) == 0) bits &= ~(uint64_t{0x7FF} << 52) | (Below(2) ? 0 : uint64_t{1} << 52);  // tiny
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return Converted(value, "from double");
      }
      case 6: {
        const int64_t value = static_cast<int64_t>(Bits64() >> Below(64));
        if (Below(3) == 0) return Converted(static_cast<int32_t>(value), "from int32");
        if (Below(2) == 0) return Converted(static_cast<uint64_t>(value) << Below(8), "from uint64");
        return Converted(Below(2) ? value : static_cast<int64_t>(~static_cast<uint64_t>(value)), "from int64");
      }
      case 7: {
        const ExtendedBits specials[] = {
            {0, 0}, {0, 0x8000}, {uint64_t{1} << 63, 0x7FFF}, {uint64_t{1} << 63, 0xFFFF},
            {uint64_t{3} << 62, 0xFFFF}, {uint64_t{1} << 63, 16383}, {1, 0}, {~uint64_t{0}, 0x7FFE},
            {uint64_t{1} << 63, 1}, {~uint64_t{0} >> 1, 0}};
        return specials[Below(std::size(specials))];
      }
      default: return last_;
    }
  }

  template <typename T>
  ExtendedBits Converted(T value, const char* what) {
    Check(what, HardwareBits(static_cast<long double>(value)), SoftExtended(value).Bits(), {}, {});
    return SoftExtended(value).Bits();
  }

  // A second operand close to the first: the same value, its negative, a few
  // units away, or a nearby exponent.
  ExtendedBits Near(ExtendedBits a) {
    switch (Below(5)) {
      case 0: return a;
      case 1: return {a.significand, static_cast<uint16_t>(a.signExponent ^ 0x8000)};
      case 2: {
        ExtendedBits b = a;
        b.significand += Below(9) - 4;
        if ((b.signExponent & 0x7FFF) != 0) {
          b.significand |= uint64_t{1} << 63;
        } else {
          b.significand &= ~(uint64_t{1} << 63);
        }
        if (Below(2)) b.signExponent ^= 0x8000;
        return b;
      }
      default: {
        const int exponent = (a.signExponent & 0x7FFF) + static_cast<int>(Below(141)) - 70;
        if (exponent >= 0x7FFF) return a;
        return Finite(exponent);
      }
    }
  }

  void Check(const char* operation, ExtendedBits hardware, ExtendedBits software, ExtendedBits a, ExtendedBits b) {
    ++agreement_.results;
    const bool hardwareNaN = (hardware.signExponent & 0x7FFF) == 0x7FFF && (hardware.significand << 1) != 0;
    const bool softwareNaN = (software.signExponent & 0x7FFF) == 0x7FFF && (software.significand << 1) != 0;
    if (hardware == software || (hardwareNaN && softwareNaN)) return;
    ++agreement_.disagreeing;
    if (agreement_.disagreements.size() < 10) {
      char text[200];
      std::snprintf(text, sizeof text, "%s of %04x:%016llx and %04x:%016llx: hardware %04x:%016llx, software %04x:%016llx",
                    operation, a.signExponent, static_cast<unsigned long long>(a.significand), b.signExponent,
                    static_cast<unsigned long long>(b.significand), hardware.signExponent,
                    static_cast<unsigned long long>(hardware.significand), software.signExponent,
                    static_cast<unsigned long long>(software.significand));
      agreement_.disagreements.emplace_back(text);
    }
  }
  void CheckDouble(const char* operation, double hardware, double software, ExtendedBits a) {
    uint64_t h, s;
    std::memcpy(&h, &hardware, 8);
    std::memcpy(&s, &software, 8);
    agreement_.subnormalDoubles += std::fpclassify(hardware) == FP_SUBNORMAL;
    Check(operation, {h, 0}, {s, 0}, a, {});
  }
  void CheckBool(const char* operation, bool hardware, bool software, ExtendedBits a, ExtendedBits b) {
    Check(operation, {hardware, 0}, {software, 0}, a, b);
  }

  // The hardware's quotient; a division by zero is one of the cases compared
  // (it gives an infinity or a NaN), not a fault of the test.
  __attribute__((no_sanitize("float-divide-by-zero"))) static long double HardwareQuotient(long double x,
                                                                                           long double y) {
    return x / y;
  }

  void OneCase() {
    ++agreement_.cases;
    const ExtendedBits a = Operand();
    const ExtendedBits b = Below(3) == 0 ? Near(a) : Operand();
    last_ = b;
    const long double x = Hardware(a), y = Hardware(b);
    const SoftExtended u = SoftExtended::FromBits(a), v = SoftExtended::FromBits(b);
    const long double sum = x + y, product = x * y, quotient = HardwareQuotient(x, y);
    agreement_.cancelledToZero += sum == 0 && x != 0;
    for (long double result : {sum, product, quotient}) {
      agreement_.subnormals += std::fpclassify(result) == FP_SUBNORMAL;
      agreement_.infinities += std::isinf(result);
    }
    Check("+", HardwareBits(sum), (u + v).Bits(), a, b);
    Check("-", HardwareBits(x - y), (u - v).Bits(), a, b);
    Check("*", HardwareBits(product), (u * v).Bits(), a, b);
    Check("/", HardwareBits(quotient), (u / v).Bits(), a, b);
    Check("sqrt", HardwareBits(std::sqrt(x)), sqrt(u).Bits(), a, {});
    Check("floor", HardwareBits(std::floor(x)), floor(u).Bits(), a, {});
    Check("rint", HardwareBits(std::rint(x)), rint(u).Bits(), a, {});
    const int scale = static_cast<int>(Below(2 * 16500)) - 16500;
    Check("ldexp", HardwareBits(std::ldexp(x, scale)), ldexp(u, scale).Bits(), a, {});
    CheckDouble("to double", static_cast<double>(x), static_cast<double>(u), a);
    CheckBool("<", x < y, u < v, a, b);
    CheckBool("<=", x <= y, u <= v, a, b);
    CheckBool("==", x == y, u == v, a, b);
    CheckBool("!=", x != y, u != v, a, b);
    CheckBool(">", x > y, u > v, a, b);
    CheckBool(">=", x >= y, u >= v, a, b);
    if (std::fabs(x) < 0x1p63L) {
      Check("to int64", {static_cast<uint64_t>(static_cast<int64_t>(x)), 0},
            {static_cast<uint64_t>(static_cast<int64_t>(u)), 0}, a, {});
    }
  }

  std::mt19937_64 random_;
  ExtendedBits last_{0, 0};
  Agreement agreement_;
};

}  // namespace vantrel::testing
