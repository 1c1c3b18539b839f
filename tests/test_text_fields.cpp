// The integer and real text fields of the report.
#include "report/TextFields.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

TEST(IntegerField, PadsOnTheLeftAndNeverCuts) {
  struct Case {
    int64_t value;
    int width;
    const char* text;
  } cases[] = {
      {7, 3, "  7"}, {18, 2, "18"}, {8, 3, "  8"}, {100, 2, "100"}, {-5, 3, " -5"},
      {1234, 3, "1234"}, {0, 1, "0"}, {INT32_MIN, 2, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, IntegerField(c.value, c.width)) << c.value;
}

TEST(RealField, RoundsHalvesUpAfterAFirstRoundingToSeventeenPlaces) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {0.0625, 1, 3, "0.063"},     {2.5, 1, 0, "3"},          {1234.5, 1, 0, "1235"},
      {12.125, 1, 2, "12.13"},     {0.1245, 1, 3, "0.125"},   {9.9996, 1, 3, "10.000"},
      {-0.0004, 1, 3, "-0.000"},   {0.0004, 1, 3, "0.000"},   {20, 3, 0, " 20"},
      {7, 3, 0, "  7"},            {12.5, 3, 0, " 13"},       {1234, 3, 0, "1234"},
      {0.0, 1, 3, "0.000"},        {-0.0, 1, 3, "-0.000"},    {2.8125, 2, 3, "2.813"},
      {0.6125, 1, 3, "0.613"},     {19.15, 3, 2, "19.15"},    {81.375, 3, 2, "81.38"},
      {0.1, 1, 4, "0.1000"},       {-1.5, 1, 0, "-2"},        {0.5, 1, 0, "1"},
      {0.49999999999999994, 1, 0, "0"},  // below 17 places it is no half
      {123456789.125, 1, 2, "123456789.13"},
      {1e20, 1, 2, "100000000000000000000.00"},
      {123456789012345678901.0, 1, 0, "123456789012345684000"},  // 18 significant digits
      {0.99999999999999999, 1, 3, "1.000"},
      {std::numeric_limits<double>::denorm_min(), 1, 3, "0.000"},
      {-2.0 / 3.0, 1, 4, "-0.6667"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, RealField(c.value, c.width, c.decimals)) << c.value << " " << c.decimals;
  }
}

TEST(RealField, FirstRoundingDecidesTheHalf) {
  // 0.1245 is stored as 0.12449999999999999955...; at 17 places that is
  // 0.12450000000000000, a half, which goes up.
  EXPECT_EQ("0.125", RealField(0.1245, 1, 3));
  // 1.0025 is stored as 1.00249999999999994671...: 1.00249999999999995 at 17
  // places, still below the half.
  EXPECT_EQ("1.002", RealField(1.0025, 1, 3));
  // From 10 on, 18 significant digits: 10.0025 is stored as
  // 10.00249999999999950262..., which gives 10.0024999999999995.
  EXPECT_EQ("10.002", RealField(10.0025, 1, 3));
  EXPECT_EQ("10.001", RealField(10.0005, 1, 3));  // stored above the half
}

// A locale whose numbers use a decimal comma and group thousands.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(RealField, TakesEveryFiniteExtendedValueAndRefusesTheRest) {
  const std::string huge = RealField(std::numeric_limits<Extended>::max(), 1, 1);
  // 4933 integer digits, rounded to 18 significant ones, then ".0".
  EXPECT_EQ("118973149535723177" + std::string(4933 - 18, '0') + ".0", huge);
  EXPECT_THROW_MSG(RealField(std::numeric_limits<Extended>::infinity(), 1, 3), EInvalidOp,
                   "Invalid floating point operation");
  EXPECT_THROW(RealField(std::numeric_limits<Extended>::quiet_NaN(), 1, 3), EInvalidOp);
}

TEST(RealField, IgnoresTheLocale) {
  const std::locale previousGlobal =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  EXPECT_EQ("1234.500", RealField(1234.5, 1, 3));
  EXPECT_EQ("1234567", IntegerField(1234567, 1));
  std::locale::global(previousGlobal);
  // The C library's locale too: a German locale (decimal comma, thousands
  // point), built for this test with localedef into a folder of its own, so
  // that it exists on a fresh machine too (the locales package provides its
  // source), and found there through LOCPATH.
  testing::TempDir locales;
  const std::string built = locales.File("de_DE.UTF-8");
  const std::string command = "localedef -i de_DE -f UTF-8 '" + built + "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  const char* oldPath = std::getenv("LOCPATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("LOCPATH", locales.File("").c_str(), 1);
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8"));
  ASSERT_STREQ(",", std::localeconv()->decimal_point) << "not a decimal-comma locale";
  EXPECT_EQ("1234.500", RealField(1234.5, 1, 3));
  EXPECT_EQ("1234567", IntegerField(1234567, 1));
  EXPECT_EQ("-0.000", RealField(-0.0004, 1, 3));
  std::setlocale(LC_ALL, previous.c_str());
  if (oldPath) {
    ::setenv("LOCPATH", savedPath.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
}

}  // namespace
}  // namespace vantrel
