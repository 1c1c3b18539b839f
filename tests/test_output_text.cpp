// The text of numbers and names in the machine-readable outputs: numbers in
// the shortest text that reads back to the same double, JSON strings and
// delimited fields quoted where they must be.
#include "base/OutputText.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "TestSupport.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

// The shortest text that printf's %g gives and that reads back to value:
// with the fewest significant digits that do.
std::string ShortestPrintfText(double value) {
  for (int digits = 1;; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
}

TEST(ShortestText, ChosenValues) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {3.0, "3"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {0.062499999999999944, "0.062499999999999944"},
      {1e-6, "1e-06"},
      {1e21, "1e+21"},
      // Written in full where that is no longer than with an exponent.
      {123456789012345680.0, "123456789012345680"},
      {-880359946866522718208.0, "-880359946866522718208"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {DBL_TRUE_MIN, "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, ShortestText(c.value)) << c.text;
}

TEST(ShortestText, EveryDoubleReadsBackFromTheShortestText) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    // Every bit pattern of a finite double is as likely; every fifth value is
    // a short fraction of the kind statistics give.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    if (i % 5 == 0) value = static_cast<double>(random() % 100000) / static_cast<double>(1 + random() % 1000);
    const std::string text = ShortestText(value);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(back)) << text;
    ASSERT_EQ('\0', *end) << text;
    ASSERT_LE(text.size(), ShortestPrintfText(value).size()) << text;
  }
}

TEST(ShortestText, NonFiniteValuesAreInvalid) {
  for (const double value : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    EXPECT_THROW_MSG(ShortestText(value), EInvalidOp, "Invalid floating point operation");
  }
}

TEST(JsonString, QuotesAndEscapes) {
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"plot13", "\"plot13\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"two\nlines\tand\r", "\"two\\u000alines\\u0009and\\u000d\""},
      {std::string("nul\0one\x1f", 8), "\"nul\\u0000one\\u001f\""},
      {"Ocotea wh\xc3\xadtei \x7f", "\"Ocotea wh\xc3\xadtei \x7f\""},
      // Bytes that are not UTF-8 (Latin-1, a cut sequence, a surrogate, an
      // overlong form) as the character of their number.
      {"Z\xfcrich", "\"Z\\u00fcrich\""},
      {"cut \xc3", "\"cut \\u00c3\""},
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"\xf0\x9f\x8c\xb3 tree", "\"\xf0\x9f\x8c\xb3 tree\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.quoted, JsonString(c.text)) << c.text;
}

// A text, the separator, and the field written.
struct FieldCase {
  const char* text;
  char separator;
  const char* field;
};

TEST(DelimitedField, QuotedOnlyWhenItMustBe) {
  const FieldCase cases[] = {
      {"plot13", ',', "plot13"},
      {"", ',', ""},
      {"a,b", ',', "\"a,b\""},
      {"a,b", '\t', "a,b"},
      {"a\tb", '\t', "\"a\tb\""},
      {"a\tb", ',', "a\tb"},
      {"a;b", ';', "\"a;b\""},
      {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
      {"two\nlines", '\t', "\"two\nlines\""},
      {"cr\r", ',', "\"cr\r\""},
      {" spaces kept ", ',', " spaces kept "},
      {"-0.5", ',', "-0.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field, DelimitedField(c.text, c.separator)) << c.text;
}

TEST(NameCell, NamesThatASpreadsheetWouldRunAreText) {
  const FieldCase cases[] = {
      {"=HYPERLINK(\"http://x\")", ',', "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1+1", ',', "\"'+1+1\""},
      {"-2+3", '\t', "\"'-2+3\""},
      {"@SUM(A1)", ',', "\"'@SUM(A1)\""},
      {"\tx", ',', "\"'\tx\""},
      {"\rx", '\t', "\"'\rx\""},
      {"-0.5", ',', "\"'-0.5\""},
      {"plot=1", ',', "plot=1"},
      {"'quoted", ',', "'quoted"},
      {"", ',', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.field, DelimitedField(NameCell(c.text), c.separator)) << c.text;
}

}  // namespace
}  // namespace vantrel
