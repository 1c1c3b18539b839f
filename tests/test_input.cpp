// The input data file: value rules, line rules and the failures of a read.
#include "input/InputFile.h"

#include <gmpxx.h>

#include <cmath>

#include "TestSupport.h"
#include "base/Arithmetic.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::CountsByPopulation;
using testing::TempDir;
using testing::WriteFile;

// Reads bytes as an input file and returns the table.
InputTable Read(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), bytes);
  return ReadInputFile(dir.File("input.txt"));
}

bool IsDigitByte(char byte) { return byte >= '0' && byte <= '9'; }

using Table = std::vector<std::vector<double>>;
const Table kExampleTable = {{2, 1, 1}, {0, 3, 1}, {1, 1, 0}};

TEST(HeaderInteger, ReadsDecimalAndHexadecimalForms) {
  struct Case {
    const char* token;
    int32_t value;
  } cases[] = {
      {"", 0},           {"7", 7},          {"+7", 7},
      {"-7", -7},        {"0007", 7},       {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},           {"$3", 3},
      {"x3", 3},         {"X3", 3},         {"0X2", 2},
      {"0xff", 255},     {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},             {"$FFFFFFFF", -1},
      {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, ParseHeaderInteger(c.token)) << c.token;
}

TEST(HeaderInteger, RejectsMalformedValues) {
  for (const char* token : {"3.0", "-", "+", "$", "0x", "x", "2147483648", "-2147483649",
                            "$100000000", "-$10", "+x3", "3a", "1,5", "\xEF\xBB\xBF" "5", "e3"}) {
    EXPECT_THROW(ParseHeaderInteger(token), EMalformedInput) << token;
  }
  EXPECT_THROW_MSG(ParseHeaderInteger("3.0"), EMalformedInput,
                   "Invalid numeric input: \"3.0\" is not an integer");
}

TEST(Count, ReadsTheRealGrammar) {
  struct Case {
    const char* token;
    double value;
  } cases[] = {
      {"", 0},          {"12", 12},          {"-0.5", -0.5},      {"+3", 3},
      {"2.50E+01", 25}, {"2.5e1", 25},       {"1e-2", 0.01},      {".", 0},
      {"-.", 0},        {"e3", 0},           {".5", 0.5},         {"5.", 5},
      {"0.1", 0.1},     {"123456789012345", 123456789012345.0},  {"1E2", 100},
      {"0.000123", 0.000123},                {"1e-400", 0},       {"7e+0", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, ParseCount(c.token)) << c.token;
  EXPECT_TRUE(std::signbit(ParseCount("-0")));
}

TEST(Count, ScalesTheWholeNumberOfItsDigitsInExtendedPrecision) {
  // 0.3 is 3 / 10 in extended precision, then rounded to double: the double
  // nearest to 0.3.
  EXPECT_EQ(0.3, ParseCount("0.3"));
  EXPECT_EQ(static_cast<double>(Extended{12345} / 1000), ParseCount("12.345"));
  EXPECT_EQ(static_cast<double>(Extended{12345} * 10000000), ParseCount("1.2345e11"));
}

// digits x 10^scale, exactly, rounded to nearest with ties to even first to
// the 64-bit significand of the extended type, then to the 53 bits of a
// double: the value the reader gives a count (digits gathered as a whole
// number, scaled in extended precision, rounded when stored). With
// roundings = 1 the value goes straight to double: the correctly rounded
// double, which strtod gives.
double ScaledDigits(long digits, int scale, int roundings) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::abs(scale)));
  const long magnitude = std::labs(digits);
  mpq_class value = scale >= 0 ? mpq_class(mpz_class(magnitude * power)) : mpq_class(mpz_class(magnitude), power);
  value.canonicalize();
  auto roundTo = [](const mpq_class& exact, int bits) {
    const mpz_class low = mpz_class(1) << (bits - 1), high = mpz_class(1) << bits;
    long exponent = 0;
    mpq_class scaled = exact;
    while (scaled >= high) scaled /= 2, ++exponent;
    while (scaled < low) scaled *= 2, --exponent;
    mpz_class whole = scaled.get_num() / scaled.get_den();
    const mpq_class rest = scaled - whole;
    if (rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && whole % 2 != 0)) ++whole;
    mpq_class rounded(whole);
    const mpz_class factor = mpz_class(1) << std::labs(exponent);
    return exponent >= 0 ? mpq_class(rounded * factor) : mpq_class(rounded / factor);
  };
  if (roundings == 2) value = roundTo(value, 64);
  const double rounded = roundTo(value, 53).get_d();
  return digits < 0 ? -rounded : rounded;
}

TEST(Count, ExponentsScaleTheDigitsInExtendedPrecision) {
  // Rows where the exact value lies so near the middle of two doubles that
  // the first rounding to extended decides the second: the correctly rounded
  // double (strtod's) is the neighbour below.
  struct Case {
    const char* token;
    long digits;
    int scale;
    double value;
  } cases[] = {
      {"2.877e-3", 2877, -6, 0x1.791819d2391d6p-9},   {"4.91e-6", 491, -8, 0x1.4981285e98e7ap-18},
      {"2.91e-11", 291, -13, 0x1.ffeebfc8b81b6p-36}, {"2877E-6", 2877, -6, 0x1.791819d2391d6p-9},
      {"0.002877", 2877, -6, 0x1.791819d2391d6p-9},  {"-4.91e-6", -491, -8, -0x1.4981285e98e7ap-18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(c.value, ScaledDigits(c.digits, c.scale, 2)) << "the table's value";
    EXPECT_NE(c.value, ScaledDigits(c.digits, c.scale, 1)) << "a row that one rounding passes";
    EXPECT_EQ(c.value, ParseCount(c.token));
  }
}

TEST(Count, RejectsMalformedValues) {
  for (const char* token : {"-", "+", "1,5", "1.2.3", "1e", "1e+", "abc", "NaN", "inf", "$10",
                            "0x10", "1e5x", "--1", "1-"}) {
    EXPECT_THROW(ParseCount(token), EMalformedInput) << token;
  }
  EXPECT_THROW_MSG(ParseCount("1,5"), EMalformedInput, "Invalid numeric input: \"1,5\" is not a number");
}

TEST(Count, BeyondTheDoubleRangeIsAnOverflow) {
  EXPECT_THROW(ParseCount("1e400"), EOverflow);
  EXPECT_THROW(ParseCount("-9e99999999999"), EOverflow);
}

TEST(ReadInputFile, ReadsEquivalentLayoutsAlike) {
  using namespace std::string_literals;
  const std::string layouts[] = {
      "3 3 2   three alleles, three populations, rarefaction to 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n",
      "3 3 2 haploid test data\r\n2 1 1   first population\r\n0 3\r\n1       second population\r\n"
      "1 1 0\r\n",
      "3 3 2\r2 1 1\r0 3 1\r1 1 0\r",                          // CR alone
      "3 3 2\n2 1 1\n0 3 1\n1 1 0\n",                          // LF alone
      "3 3 2\r\n2 1 1\n0 3 1\r\n1 1 0\r\n",                    // one LF line among CR LF
      "3\r\n\r\n3\r\n2 rest\r\n2 1 1\r\n\r\n0 3 1\r\n1 1 0",  // header on lines, blank lines
      "3\t3\t2\r\n2\t1\t1 extra values 9 9\r\n0 3 1 9\r\n1 1 0 9\r\n",
      "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\x1A" "9 9 9",  // nothing after Ctrl-Z is read
      "3 3 2\r\n2\0" "1\x01" "1\r\n0 3 1\r\n1 1 0\r\n"s,  // control bytes are blanks
  };
  for (const std::string& layout : layouts) {
    SCOPED_TRACE(layout);
    const InputTable data = Read(layout);
    EXPECT_EQ(3, data.NbAll);
    EXPECT_EQ(3, data.NbPop);
    EXPECT_EQ(2, data.RarefactionSize);
    EXPECT_EQ(kExampleTable, CountsByPopulation(data));
  }
}

TEST(ReadInputFile, MissingValuesReadAsZero) {
  struct Case {
    const char* name;
    std::string bytes;
    Table counts;
  } cases[] = {
      {"ends after the second population", "3 3 2\r\n2 1 1\r\n0 3 1\r\n",
       {{2, 1, 1}, {0, 3, 1}, {0, 0, 0}}},
      {"Ctrl-Z in the second population", "3 3 2\r\n2 1 1\r\n0 3\x1A 1\r\n1 1 0\r\n",
       {{2, 1, 1}, {0, 3, 0}, {0, 0, 0}}},
      {"Ctrl-Z ends a value", "3 3 2\r\n2 1 1\r\n0 37\x1A" "5\r\n", {{2, 1, 1}, {0, 37, 0}, {0, 0, 0}}},
      {"a short line borrows from the next", "3 3 2\r\n2 1\r\n0 3 1\r\n1 1 0\r\n",
       {{2, 1, 0}, {1, 1, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.counts, CountsByPopulation(Read(c.bytes)));
  }
}

TEST(ReadInputFile, CutsLongRunsIntoSeveralValues) {
  // 33 digits in the header: 32 form the first value, the last the next.
  const InputTable header = Read(std::string(31, '0') + "33 2\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n");
  EXPECT_EQ(3, header.NbAll);
  EXPECT_EQ(3, header.NbPop);
  EXPECT_EQ(2, header.RarefactionSize);
  // 65 bytes in a count: 64 form one value, the 65th the next count.
  const InputTable counts = Read("3 3 2\r\n" + std::string(63, '0') + "12 3\r\n4 5 6\r\n7 8 9\r\n");
  EXPECT_EQ((Table{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), CountsByPopulation(counts));
}

TEST(ReadInputFile, AValueAcrossTheReadBlockIsReadWhole) {
  // 1200 alleles x 400 populations of 3-digit counts: 1.9 MB, more than one
  // block of 1 MiB. The header line is padded so that a count runs across
  // the end of the first block.
  constexpr int32_t kAlleles = 1200, kPopulations = 400;
  constexpr std::size_t kBlock = 1 << 20;
  auto count = [](int32_t a, int32_t p) { return 100 + (a * 7 + p * 13) % 900; };
  auto countText = [&](int32_t a, int32_t p) { return std::to_string(count(a, p)); };
  std::string text;
  for (std::size_t pad = 0; pad < 4; ++pad) {
    std::string note(pad + 1, '.');
    note[0] = ' ';
    text = testing::InputFileText(kAlleles, kPopulations, 2, countText, note);
    if (IsDigitByte(text[kBlock - 1]) && IsDigitByte(text[kBlock])) break;
  }
  ASSERT_GT(text.size(), kBlock + 100);
  ASSERT_TRUE(IsDigitByte(text[kBlock - 1]) && IsDigitByte(text[kBlock])) << "no count across the block";
  const AnalysisData data = Read(text);
  ASSERT_EQ(kAlleles, data.NbAll);
  ASSERT_EQ(kPopulations, data.NbPop);
  int differences = 0;
  for (int32_t p = 1; p <= kPopulations; ++p) {
    for (int32_t a = 1; a <= kAlleles; ++a) {
      if (data.Counts[a][p] != count(a, p) && ++differences <= 3) {
        ADD_FAILURE() << "count " << a << " of population " << p << ": read " << data.Counts[a][p]
                      << ", written " << count(a, p);
      }
    }
  }
  EXPECT_EQ(0, differences);
}

TEST(ReadInputFile, ReportsEachFailure) {
  TempDir dir;
  EXPECT_THROW_MSG(ReadInputFile(dir.File("missing.txt")), EFichierEntreeEronne, "");
  EXPECT_THROW_MSG(ReadInputFile(dir.File("")), EFichierEntreeEronne, "");  // a folder
  for (const char* header : {"3 2 2\r\n", "3 0 2\r\n", "3 -1 2\r\n", "", "3 $FFFFFFFF 2"}) {
    SCOPED_TRACE(header);
    EXPECT_THROW_MSG(Read(header), ETooFewPopulations, "n");
  }
  EXPECT_THROW(Read("3.0 3 2\r\n"), EMalformedInput);
  EXPECT_THROW(Read("\xEF\xBB\xBF" "3 3 2\r\n"), EMalformedInput);
  EXPECT_THROW(Read("-2 3 2\r\n"), EOutOfMemory);
}

// A malformed value is named with the file, the line and the column (in
// bytes, from 1) where it starts, whatever ends the lines and wherever the
// reader's blocks end.
TEST(ReadInputFile, NamesThePlaceOfAMalformedValue) {
  const std::string rows(200000, ' ');  // lines of blanks to cross a block
  struct Case {
    const char* name;
    std::string bytes;
    std::string place, message;
  } cases[] = {
      {"in the header", "3.0 3 2\r\n", ":1:1: ", "\"3.0\" is not an integer"},
      {"a count, CR LF", "3 3 2\r\n1 1,5 1\r\n", ":2:3: ", "\"1,5\" is not a number"},
      {"CR alone", "3 3 2\r2 1 1\r0 x 1\r", ":3:3: ", "\"x\" is not a number"},
      {"LF alone, a blank line", "3 3 2\n2 1 1\n\n   0 3 y\n", ":4:8: ", "\"y\" is not a number"},
      {"CR LF split across lines of a population", "3 3 2\r\n2 1\r\n\r\n z\r\n", ":4:2: ",
       "\"z\" is not a number"},
      {"after a megabyte of blanks", "3 3 2\r\n" + rows + "\r\n" + rows + "2 q 1\r\n", ":3:200003: ",
       "\"q\" is not a number"},
      {"a value across blocks", "3 3 2\r\n2 1 1\r\n" + std::string((1 << 20) - 20, ' ') + "0 3 " +
           std::string(40, 'w'), ":3:" + std::to_string((1 << 20) - 20 + 5) + ": ",
       "\"" + std::string(40, 'w') + "\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("input.txt"), c.bytes);
    EXPECT_THROW_MSG(ReadInputFile(dir.File("input.txt")), EMalformedInput,
                     dir.File("input.txt") + c.place + "Invalid numeric input: " + c.message);
  }
  // Control bytes are blanks; DEL and a direction override are not.
  EXPECT_THROW_MSG(ReadInputBytes("3 3 2\n2 \x7F\xE2\x80\xAE 1\n", "(standard input)"), EMalformedInput,
                   "(standard input):2:3: Invalid numeric input: \"\\x7F\\u{202E}\" is not a number");
}

TEST(ReadInputFile, RefusesTablesBeyondTheMachineAtOnce) {
  EXPECT_THROW(Read("100000 100000 10\r\n1 2 3\r\n"), EOutOfMemory);
  EXPECT_THROW(Read("$7FFFFFFF 3 2\r\n"), EOutOfMemory);
  EXPECT_THROW(Read("3 $7FFFFFFF 2\r\n"), EOutOfMemory);
}

TEST(ReadInputFile, NoAllelesReadsNoCounts) {
  const InputTable data = Read("-1 3 2\r\n");
  EXPECT_EQ(-1, data.NbAll);
  EXPECT_EQ(0u, data.Counts.Rows());
}

TEST(ReadInputFile, NoticesWhatItLeavesOutWithoutChangingIt) {
  TempDir dir;
  const std::string path = dir.File("in.txt");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> warnings;
  } cases[] = {
      {"one long line", "3 3 2\r\n2 1 1\r\n0 3 1 7 8\r\n1 1 0 words\r\n",
       {path + ":3: more numbers on the line than the header's 3 alleles: \"7 8\" after the "
               "counts of population 2 are ignored (a population name written in front of the "
               "counts would be read as a count)"}},
      {"lines beyond the header's populations",
       "3 3 2 data\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n\r\nnotes\r\n4 4 4\r\n5 5 5\r\n",
       {path + ":7: 2 lines of numbers after the header's 3 populations are ignored"}},
      {"both, LF and CR line ends", "3 3 2\n2 1 1 9\r0 3 1 9 9 9 9 9 9\n1 1 0 9\n1 1 1\n",
       {path + ":2: more numbers on the line than the header's 3 alleles: \"9\" after the counts "
               "of population 1 is ignored (a population name written in front of the counts "
               "would be read as a count); 2 more lines hold extra numbers too",
        path + ":5: 1 line of numbers after the header's 3 populations is ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.bytes);
    const InputTable table = ReadInputFile(path);
    EXPECT_EQ(c.warnings, table.Warnings);
    EXPECT_EQ((std::vector<int64_t>{0, 2, 3, 4}), table.PopulationLines);
    EXPECT_EQ(kExampleTable, CountsByPopulation(table));
  }
}

TEST(ReadInputFile, CountsLinesAcrossBlocks) {
  // A population on line 3 beyond the first block of 1 MiB, with a CR LF
  // split between two blocks on the way.
  std::string bytes = "3 3 2\r\n2 1 1" + std::string((1 << 20) - 13, ' ') + "\r\n0 3 1\r\n1 1 0 5\r\n";
  const InputTable table = Read(bytes);
  EXPECT_EQ((std::vector<int64_t>{0, 2, 3, 4}), table.PopulationLines);
  ASSERT_EQ(1u, table.Warnings.size());
  EXPECT_NE(std::string::npos, table.Warnings[0].find(":4: more numbers"));
  const std::string& warning = table.Warnings[0];
  EXPECT_EQ(std::vector<std::string>{"x" + warning.substr(warning.find(":4:"))},
            ReadInputBytes(bytes, "x").Warnings);
}

}  // namespace
}  // namespace vantrel
