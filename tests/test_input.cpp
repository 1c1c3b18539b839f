// The input data file: value rules, line rules and the failures of a read.
#include "input/InputFile.h"

#include <cmath>

#include "TestSupport.h"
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
                   "Invalid numeric input: '3.0' is not an integer");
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
  EXPECT_EQ(static_cast<double>(12345L / 1000.0L), ParseCount("12.345"));
  EXPECT_EQ(static_cast<double>(12345L * 10000000.0L), ParseCount("1.2345e11"));
}

TEST(Count, RejectsMalformedValues) {
  for (const char* token : {"-", "+", "1,5", "1.2.3", "1e", "1e+", "abc", "NaN", "inf", "$10",
                            "0x10", "1e5x", "--1", "1-"}) {
    EXPECT_THROW(ParseCount(token), EMalformedInput) << token;
  }
  EXPECT_THROW_MSG(ParseCount("1,5"), EMalformedInput, "Invalid numeric input: '1,5' is not a number");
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
  EXPECT_THROW_MSG(Read("3 3 2\r\n1 1,5 1\r\n"), EMalformedInput,
                   "Invalid numeric input: '1,5' is not a number");
  EXPECT_THROW(Read("-2 3 2\r\n"), EOutOfMemory);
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
