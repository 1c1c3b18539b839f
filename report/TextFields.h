// The two text fields of the report. The decimal point is always "." and
// there are no thousands separators, whatever the locale.
//
// IntegerField: the value in decimal, padded with spaces on the left to the
// width; a longer text is never cut.
//
// RealField: "-" for any negative value (negative zero and values that round
// to zero included), then the magnitude rounded to the given decimals with
// halves going up. Whether the dropped part is a half is decided after a
// first rounding, ties to even, to 17 decimal places below 10 or to 18
// significant digits from 10 on. Padded on the left to the width. A value
// that was never stored (a square root, a difference) keeps its extended
// precision up to the field.
#pragma once

#include <cstdint>
#include <string>

#include "base/Arithmetic.h"

namespace vantrel {

std::string IntegerField(int64_t value, int width);
std::string RealField(Extended value, int width, int decimals);

}  // namespace vantrel
