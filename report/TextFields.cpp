#include "report/TextFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "base/Errors.h"

namespace vantrel {
namespace {

std::string PadLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// Rounds a string of decimal digits, whose integer part is its first
// pointAt digits, to its first keep digits. A dropped part of exactly one half
// goes to the even neighbour when tiesToEven is set, and up otherwise.
void RoundDigits(std::string& digits, std::size_t& pointAt, std::size_t keep, bool tiesToEven) {
  if (keep >= digits.size()) {
    digits.append(keep - digits.size(), '0');
    return;
  }
  const char first = digits[keep];
  const bool beyondHalf = digits.find_first_not_of('0', keep + 1) != std::string::npos;
  const bool lastKeptOdd = keep > 0 && (digits[keep - 1] - '0') % 2 == 1;
  const bool up = first > '5' || (first == '5' && (!tiesToEven || beyondHalf || lastKeptOdd));
  digits.resize(keep);
  if (!up) return;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');  // the carry ran out of the left end
  ++pointAt;
}

// The magnitude's decimal digits, to 1100 places: exact for every double
// and for every extended value that is not far below the smallest double;
// pointAt receives the number of integer digits. The buffer holds the
// integer digits of the largest extended value. A value that is not finite
// has no digits: EInvalidOp.
std::string ExactDigits(long double magnitude, std::size_t& pointAt) {
  if (!std::isfinite(magnitude)) throw EInvalidOp();
  std::vector<char> buffer(4940 + 1 + 1100);
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::fixed, 1100);
  if (error != std::errc()) throw EInvalidOp();
  std::string digits(buffer.data(), end);
  pointAt = digits.find('.');
  digits.erase(pointAt, 1);
  return digits;
}

}  // namespace

std::string IntegerField(int64_t value, int width) { return PadLeft(std::to_string(value), width); }

std::string RealField(long double value, int width, int decimals) {
  const long double magnitude = std::fabs(value);
  std::size_t pointAt;
  std::string digits = ExactDigits(magnitude, pointAt);
  RoundDigits(digits, pointAt, magnitude < 10 ? pointAt + 17 : 18, true);
  RoundDigits(digits, pointAt, pointAt + static_cast<std::size_t>(decimals), false);
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  const std::size_t integerStart = std::min(firstNonZero, pointAt > 0 ? pointAt - 1 : 0);
  std::string text = std::signbit(value) ? "-" : "";
  text += pointAt == 0 ? "0" : digits.substr(integerStart, pointAt - integerStart);
  if (decimals > 0) {
    text += '.';
    text += digits.substr(pointAt);
  }
  return PadLeft(text, width);
}

}  // namespace vantrel
