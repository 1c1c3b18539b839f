// The arithmetic rules that every stage shares. Formulas are evaluated in
// the extended type (a 64-bit significand and a 15-bit exponent: the x87
// 80-bit format) and rounded to double where a value is stored. Where long
// double is that format (x86), Extended is the hardware type, its precision
// control set to 64 bits when the program starts; elsewhere, or when the
// build asks for it (VANTREL_SOFTWARE_EXTENDED), it is SoftExtended, which
// gives the same results bit for bit. Floating-point faults are not masked:
// a zero divisor, an invalid operation and an overflow raise at once, so no
// stored value is ever an infinity or a not-a-number. Underflow and inexact
// results pass silently.
#pragma once

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "base/Errors.h"
#include "base/SoftExtended.h"

#if !defined(VANTREL_SOFTWARE_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && \
    LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define VANTREL_HARDWARE_EXTENDED 1
#endif

namespace vantrel {

#ifdef VANTREL_HARDWARE_EXTENDED
using Extended = long double;

// Sets the x87 precision control to 64 bits and checks that it holds; a
// process may start at 53 bits (the control word is per thread, so threads
// call it too). Raises Exception if the word does not take, which ends a
// program before main or a worker thread.
void SetExtendedPrecision();

// The stored form of a hardware extended value (x86 keeps it little-endian).
inline ExtendedBits BitsOf(Extended value) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.signExponent, reinterpret_cast<const char*>(&value) + sizeof bits.significand,
              sizeof bits.signExponent);
  return bits;
}
#else
using Extended = SoftExtended;

inline void SetExtendedPrecision() {}
inline ExtendedBits BitsOf(Extended value) { return value.Bits(); }
#endif

// The largest whole number not above the value.
inline Extended Floor(Extended value) {
  using std::floor;
  return floor(value);
}

// Rounds an extended value to the double that is stored, raising on overflow.
inline double Store(Extended value) {
  using std::isnan;
  if (isnan(value)) throw EInvalidOp();
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) throw EOverflow();
  return stored;
}

// numerator / denominator in extended precision; a zero denominator raises a
// division by zero, or an invalid operation when the numerator is zero too.
inline Extended Divide(Extended numerator, Extended denominator) {
  if (denominator == 0) {
    if (numerator == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  const Extended quotient = numerator / denominator;
  using std::isinf;
  if (isinf(quotient)) throw EOverflow();
  return quotient;
}

// Square root; a negative argument is an invalid operation.
inline Extended SquareRoot(Extended value) {
  if (value < 0) throw EInvalidOp();
  using std::sqrt;
  return sqrt(value);
}

// Rounds to the nearest whole number, halves to the even neighbour, as a
// 32-bit signed integer; what is named in the failure is the rounded value.
inline int32_t RoundToInt32(Extended value, const char* what) {
  using std::rint;
  const Extended rounded = rint(value);  // default mode: nearest, ties to even
  if (!(rounded >= static_cast<Extended>(std::numeric_limits<int32_t>::min()) &&
        rounded <= static_cast<Extended>(std::numeric_limits<int32_t>::max()))) {
    throw EIntOverflow(what);
  }
  // Through double, exactly: a truncating x87 store would switch the rounding mode twice.
  return static_cast<int32_t>(static_cast<double>(rounded));
}

// a + b or a - b in 32-bit signed arithmetic, raising instead of wrapping.
inline int32_t AddInt32(int32_t a, int32_t b, const char* what) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw EIntOverflow(what);
  return sum;
}

inline int32_t SubtractInt32(int32_t a, int32_t b, const char* what) {
  int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) throw EIntOverflow(what);
  return difference;
}

}  // namespace vantrel
