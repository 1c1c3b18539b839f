#include "report/TextFields.h"

#include <algorithm>
#include <cmath>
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

// The decimal digits of the whole number held in 32-bit limbs, least
// significant first; the limbs are consumed.
std::string WholeDigits(std::vector<uint32_t> limbs) {
  std::string digits;
  while (!limbs.empty()) {
    uint64_t remainder = 0;  // divides by 10^9, from the top limb down
    for (std::size_t i = limbs.size(); i-- > 0;) {
      const uint64_t current = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<uint32_t>(current / 1000000000);
      remainder = current % 1000000000;
    }
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    for (int i = 0; i < 9 && (remainder != 0 || !limbs.empty()); ++i, remainder /= 10) {
      digits.push_back(static_cast<char>('0' + remainder % 10));
    }
  }
  if (digits.empty()) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The limbs of significand * 2^shift.
std::vector<uint32_t> ShiftedLimbs(uint64_t significand, int shift) {
  std::vector<uint32_t> limbs(static_cast<std::size_t>(shift / 32 + 3), 0);
  const int within = shift % 32;
  const uint64_t low = significand << within, high = within == 0 ? 0 : significand >> (64 - within);
  const uint32_t pieces[3] = {static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(high)};
  for (int i = 0; i < 3; ++i) limbs[static_cast<std::size_t>(shift / 32 + i)] = pieces[i];
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  return limbs;
}

// The magnitude's decimal digits, exact to 1100 places, from its significand
// and exponent in whole-number arithmetic; a nonzero part beyond those places
// leaves one more digit, a 1, to say so. pointAt receives the number of
// integer digits. A value that is not finite has no digits: EInvalidOp.
std::string ExactDigits(Extended magnitude, std::size_t& pointAt) {
  const ExtendedBits bits = BitsOf(magnitude);
  const int biased = bits.signExponent & 0x7FFF;
  if (biased == 0x7FFF) throw EInvalidOp();
  const int exponent = std::max(biased, 1) - 16383 - 63;  // magnitude = significand * 2^exponent
  if (exponent >= 0) {
    std::string digits = WholeDigits(ShiftedLimbs(bits.significand, exponent));
    pointAt = digits.size();
    return digits;
  }
  const int places = -exponent;  // binary places of the fraction
  const uint64_t whole = places >= 64 ? 0 : bits.significand >> places;
  std::string digits = WholeDigits(ShiftedLimbs(whole, 0));
  pointAt = digits.size();
  // The fraction as a whole number over 2^places: each digit is what a
  // multiplication by ten carries past the point.
  std::vector<uint32_t> fraction =
      ShiftedLimbs(places >= 64 ? bits.significand : bits.significand - (whole << places), 0);
  fraction.resize(static_cast<std::size_t>(places / 32 + 2), 0);
  const std::size_t pointLimb = static_cast<std::size_t>(places / 32);
  const int pointBit = places % 32;
  auto nonzero = [&] { return std::any_of(fraction.begin(), fraction.end(), [](uint32_t l) { return l != 0; }); };
  for (int place = 0; place < 1100 && nonzero(); ++place) {
    uint64_t carry = 0;
    for (uint32_t& limb : fraction) {
      const uint64_t product = uint64_t{limb} * 10 + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    const uint64_t above = (uint64_t{fraction[pointLimb + 1]} << 32) | fraction[pointLimb];
    digits.push_back(static_cast<char>('0' + (above >> pointBit)));
    fraction[pointLimb + 1] = 0;
    fraction[pointLimb] &= (uint32_t{1} << pointBit) - 1;
  }
  if (nonzero()) digits.push_back('1');
  return digits;
}

}  // namespace

std::string IntegerField(int64_t value, int width) { return PadLeft(std::to_string(value), width); }

std::string RealField(Extended value, int width, int decimals) {
  using std::fabs;
  using std::signbit;
  const Extended magnitude = fabs(value);
  std::size_t pointAt;
  std::string digits = ExactDigits(magnitude, pointAt);
  RoundDigits(digits, pointAt, magnitude < 10 ? pointAt + 17 : 18, true);
  RoundDigits(digits, pointAt, pointAt + static_cast<std::size_t>(decimals), false);
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  const std::size_t integerStart = std::min(firstNonZero, pointAt > 0 ? pointAt - 1 : 0);
  std::string text = signbit(value) ? "-" : "";
  text += pointAt == 0 ? "0" : digits.substr(integerStart, pointAt - integerStart);
  if (decimals > 0) {
    text += '.';
    text += digits.substr(pointAt);
  }
  return PadLeft(text, width);
}

}  // namespace vantrel
