// The arithmetic rules that every stage shares. Formulas are evaluated in
// long double (the x87 extended type: 64-bit significand) and rounded to
// double where a value is stored. Floating-point faults are not masked: a
// zero divisor, an invalid operation and an overflow raise at once, so no
// stored value is ever an infinity or a not-a-number. Underflow and inexact
// results pass silently.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/Errors.h"

namespace vantrel {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the arithmetic needs the 80-bit extended type with a 64-bit significand");

// Rounds an extended value to the double that is stored, raising on overflow.
inline double Store(Extended value) {
  if (std::isnan(value)) throw EInvalidOp();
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
  if (std::isinf(quotient)) throw EOverflow();
  return quotient;
}

// Square root; a negative argument is an invalid operation.
inline Extended SquareRoot(Extended value) {
  if (value < 0) throw EInvalidOp();
  return std::sqrt(value);
}

// Rounds to the nearest whole number, halves to the even neighbour, as a
// 32-bit signed integer; what is named in the failure is the rounded value.
inline int32_t RoundToInt32(Extended value, const char* what) {
  const Extended rounded = std::rint(value);  // default mode: nearest, ties to even
  if (!(rounded >= static_cast<Extended>(std::numeric_limits<int32_t>::min()) &&
        rounded <= static_cast<Extended>(std::numeric_limits<int32_t>::max()))) {
    throw EIntOverflow(what);
  }
  return static_cast<int32_t>(rounded);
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
