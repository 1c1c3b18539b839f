// The delimited table reader: layouts that read alike, quoting, the numbers
// it reads, every malformed table with its message, the default rarefaction
// size and the warnings of all-zero rows and columns.
#include "input/DelimitedFile.h"

#include <cstring>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/Shown.h"
#include "input/InputFile.h"

namespace vantrel {
namespace {

using Table = std::vector<std::vector<double>>;

// Parses bytes in memory without touching the disk; "t.csv" is only the name that begins the
// expected messages.
InputTable Read(const std::string& bytes, ReadOptions options = {}) {
  return ReadDelimitedBytes(bytes, "t.csv", options);
}

// One row per population and one column per allele, the order in which testing::CountsByPopulation
// returns a table. The 0.5 is there to draw the warning about counts that are not whole.
const Table kCounts = {{3, 0, 1}, {0, 5, 2}, {2, 2, 0.5}};
// Names count from 1, as the counts do, so element 0 is an empty filler in both lists.
const std::vector<std::string> kPopulations = {"", "p1", "p2", "p3"};
const std::vector<std::string> kAlleles = {"", "A.x", "B.y", "C.z"};

TEST(DelimitedFile, ReadsEveryLayoutAlike) {
  const std::string bom = "\xEF\xBB\xBF";
  // Each layout spells the same three populations and alleles, so a single set of expectations
  // serves all of them. In the number forms, +0, 2., 0.2e1, 002 and .5 must read as 0, 2, 2, 2 and
  // 0.5.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"write.csv", "\"\",\"A.x\",\"B.y\",\"C.z\"\n\"p1\",3,0,1\n\"p2\",0,5,2\n\"p3\",2,2,0.5\n"},
      {"CR LF", "\"\",\"A.x\",\"B.y\",\"C.z\"\r\n\"p1\",3,0,1\r\n\"p2\",0,5,2\r\n\"p3\",2,2,0.5\r\n"},
      {"CR alone", "\"\",\"A.x\",\"B.y\",\"C.z\"\r\"p1\",3,0,1\r\"p2\",0,5,2\r\"p3\",2,2,0.5"},
      {"byte-order mark", bom + "site,A.x,B.y,C.z\r\np1,3,0,1\r\np2,0,5,2\r\np3,2,2,0.5\r\n"},
      {"semicolons", "\"\";\"A.x\";\"B.y\";\"C.z\"\n\"p1\";3;0;1\n\"p2\";0;5;2\n\"p3\";2;2;0.5\n"},
      {"tabs, empty corner", "\tA.x\tB.y\tC.z\np1\t3\t0\t1\np2\t0\t5\t2\np3\t2\t2\t0.5\n"},
      {"every field quoted", "\"\",\"A.x\",\"B.y\",\"C.z\"\n\"p1\",\"3\",\"0\",\"1\"\n"
                             "\"p2\",\"0\",\"5\",\"2\"\n\"p3\",\"2\",\"2\",\"0.5\"\n"},
      {"trailing empty lines, no last line end", ",A.x,B.y,C.z\np1,3,0,1\np2,0,5,2\np3,2,2,0.5\n\n\n"},
      {"number forms", ",A.x,B.y,C.z\np1,3.0,0,1e0\np2,+0,5,2.\np3,0.2e1,002,.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InputTable table = Read(c.bytes);
    EXPECT_EQ(3, table.NbAll);
    EXPECT_EQ(3, table.NbPop);
    EXPECT_EQ(kCounts, testing::CountsByPopulation(table));
    EXPECT_EQ(kPopulations, table.PopulationNames);
    EXPECT_EQ(kAlleles, table.AlleleNames);
    EXPECT_EQ((std::vector<int64_t>{0, 2, 3, 4}), table.PopulationLines);
    ASSERT_EQ(1u, table.Warnings.size());  // the count 0.5
    EXPECT_NE(std::string::npos,
              table.Warnings[0].find("for population \"p3\", allele \"C.z\" is not a whole number: "));
  }
}

// The input is the table of kCounts turned on its side, so the result must equal the one read from
// the usual layout. All the populations are named in the header row, which is why their line is 1.
TEST(DelimitedFile, TransposedReadsAllelesInRows) {
  ReadOptions options;
  options.transpose = true;
  const InputTable table =
      Read("\tp1\tp2\tp3\nA.x\t3\t0\t2\nB.y\t0\t5\t2\nC.z\t1\t2\t0.5\n", options);
  EXPECT_EQ(kCounts, testing::CountsByPopulation(table));
  EXPECT_EQ(kPopulations, table.PopulationNames);
  EXPECT_EQ(kAlleles, table.AlleleNames);
  EXPECT_EQ((std::vector<int64_t>{0, 1, 1, 1}), table.PopulationLines);  // the header row
}

TEST(DelimitedFile, QuotedNamesAreKeptWhole) {
  // Separators, doubled quotes and line ends inside quotes belong to the name, and the CR LF is
  // kept byte for byte.
  const InputTable table = Read(
      "\"\",\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\"\n\"p;1\",1,2,3\n\"p\t2\",4,5,6\n"
      "\"Ocotéa\",7,8,9\n");
  EXPECT_EQ((std::vector<std::string>{"", "a,b", "say \"hi\"", "two\r\nlines"}), table.AlleleNames);
  EXPECT_EQ((std::vector<std::string>{"", "p;1", "p\t2", "Ocotéa"}), table.PopulationNames);
  EXPECT_EQ((std::vector<int64_t>{0, 3, 4, 5}), table.PopulationLines);
}

TEST(DelimitedFile, TheSameTextGivesTheNativeReadersDouble) {
  // The texts include more digits than a double can hold, and 1e-400, which is too small for one
  // and is still accepted, unlike 1e999 in the malformed tables.
  for (const char* text : {"0.1", "0.3", "12.345", "1e-5", "2.50E+01", "123456789012345678901",
                           "0.1000000000000000055511151231257827", "1e-400", "7e22"}) {
    SCOPED_TRACE(text);
    // The text goes in the second allele column of p1, which is Counts[2][1] (allele first, then
    // population). The rows p2 and p3 only bring the table to the three populations it needs.
    const InputTable table = Read(std::string(",a,b\np1,2,") + text + "\np2,1,1\np3,1,1\n");
    const double expected = ParseCount(text);
    // Comparing bytes demands the very same double, not a close one, so the same text means the
    // same count in either input format.
    EXPECT_EQ(0, std::memcmp(&expected, &table.Counts[2][1], sizeof expected));
  }
}

TEST(DelimitedFile, AForcedSeparatorIsTheOnlyOne) {
  ReadOptions options;
  options.separator = ';';
  // With the semicolon forced, the commas in "a,1" and "b,2" are ordinary characters of the names.
  const InputTable table = Read("site;a,1;b,2\np1;1;2\np2;3;4\np3;5;6\n", options);
  EXPECT_EQ((std::vector<std::string>{"", "a,1", "b,2"}), table.AlleleNames);
  options.separator = ',';
  // With the comma forced, "site;a;b" is one field of 8 characters. The error is placed at column
  // 9, just past it, where the first allele name would begin.
  EXPECT_THROW_MSG(Read("site;a;b\np1;1;2\n", options), EMalformedInput,
                   "t.csv:1:9: the header row names no allele");
}

TEST(DelimitedFile, RefusesEveryMalformedTable) {
  // The second allele's name has an accented letter, so the messages also show that names outside
  // ASCII are given unchanged.
  const std::string header = "\"\",\"A.x\",\"Ocotéa.whitei\"\n";
  // Places are line:column, with columns counted in characters: the x in "Ocotéa,1,x" is at 10,
  // though it is the eleventh byte. A missing value is placed just past the end of its line, and a
  // quoted field at its opening quote. Long text is cut without splitting a character: 59 letters
  // and a two-byte é show as the 59 letters and "...".
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {header + "p1,1,NA\n", "t.csv:2:6: \"NA\" for population \"p1\", allele \"Ocotéa.whitei\" is not a count"},
      {header + "p1,1,\n", "t.csv:2:6: \"\" for population \"p1\", allele \"Ocotéa.whitei\" is not a count (the cell is empty)"},
      {header + "p1,-1,2\n", "t.csv:2:4: \"-1\" for population \"p1\", allele \"A.x\" is not a count (it is negative)"},
      {header + "p1,-0,2\n", "t.csv:2:4: \"-0\" for population \"p1\", allele \"A.x\" is not a count (it is negative)"},
      {header + "p1,Inf,2\n", "t.csv:2:4: \"Inf\" for population \"p1\", allele \"A.x\" is not a count"},
      {header + "p1,1e999,2\n", "t.csv:2:4: \"1e999\" for population \"p1\", allele \"A.x\" is not a count (it is beyond the range of a double)"},
      {header + "p1,.,2\n", "t.csv:2:4: \".\" for population \"p1\", allele \"A.x\" is not a count"},
      {header + "p1,e3,2\n", "t.csv:2:4: \"e3\" for population \"p1\", allele \"A.x\" is not a count"},
      {header + "p1,\"1,5\",2\n", "t.csv:2:4: \"1,5\" for population \"p1\", allele \"A.x\" is not a count (the decimal separator is a point)"},
      {header + "Ocotéa,1,x\n", "t.csv:2:10: \"x\" for population \"Ocotéa\", allele \"Ocotéa.whitei\" is not a count"},
      {header + "p1,1,\"" + std::string(59, 'x') + "é\"\n", "t.csv:2:6: \"" + std::string(59, 'x') + "...\" for population \"p1\", allele \"Ocotéa.whitei\" is not a count"},
      {header + "p1, 1,2\n", "t.csv:2:4: \" 1\" for population \"p1\", allele \"A.x\" is not a count"},
      {header + "p1,1\n", "t.csv:2:5: population \"p1\" has 1 value where the header names 2 alleles"},
      {header + "p1,1,2,3\n", "t.csv:2:8: \"3\" for population \"p1\" is beyond the header's 2 alleles"},
      {header + "p1,1,2\np1,3,4\n", "t.csv:3:1: population name \"p1\" is given twice (first at 2:1)"},
      {"\"\",\"A\",\"B\",\"A\"\n", "t.csv:1:12: allele name \"A\" is given twice (first at 1:4)"},
      {header + "\"\",1,2\n", "t.csv:2:1: empty population name"},
      {"\"\",\"A\",\"\"\n", "t.csv:1:8: empty allele name"},
      {"\xEF\xBB\xBF\"\",\"A\",\"\"\n", "t.csv:1:8: empty allele name"},  // the mark is no character
      {header + "p1,1,2\n\np2,1,2\n", "t.csv:3:1: empty line in the table"},
      {header + "\"p1,1,2\n", "t.csv:2:1: the quote that opens this field is never closed"},
      {header + "\"p1\"x,1,2\n", "t.csv:2:5: \"x\" follows the closing quote of the field \"p1\" instead of a separator or a line end"},
      {"\xFF\xFE,\0a\0", "t.csv:1:1: the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\")"},
      {"site\np1\n", "t.csv:1:1: the header row holds no comma, tab, semicolon or space between names"},
      {"\"\",\"two\nlines\"\np1,x\n", "t.csv:3:4: \"x\" for population \"p1\", allele \"two\\x0Alines\" is not a count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // These tables have fewer than three populations, yet the malformed cell, name or line must be
    // what is reported, so those checks come before the count of populations.
    EXPECT_THROW_MSG(Read(c.bytes), EMalformedInput, c.message);
  }
}

// The populations are counted after the layout is settled. The last table has three data rows,
// enough in the usual layout, but transposed they are alleles and only the two columns are
// populations.
TEST(DelimitedFile, FewerThanThreePopulations) {
  EXPECT_THROW_MSG(Read(",a,b\np1,1,2\np2,3,4\n"), ETooFewPopulations, "n");
  EXPECT_THROW_MSG(Read(",a,b\n"), ETooFewPopulations, "n");
  ReadOptions transposed;
  transposed.transpose = true;
  EXPECT_THROW_MSG(Read(",p1,p2\na,1,2\nb,3,4\nc,5,6\n", transposed), ETooFewPopulations, "n");
}

TEST(DelimitedFile, TheRarefactionSizeIsTheSmallestSampleRoundedDown) {
  // The samples are 4 + 4 = 8, 3 + 6.5 = 9.5 and 5 + 4.5 = 9.5, so p1 sets the size at 8.
  const InputTable table = Read(",a,b\np1,4,4\np2,3,6.5\np3,5,4.5\n");
  EXPECT_EQ(8, table.RarefactionSize);
  EXPECT_EQ(std::vector<std::string>{"t.csv: rarefaction size 8, the smallest population sample "
                                     "size (population \"p1\", line 2, 8 genes)"},
            table.Notices);
  // Here p2 holds 3 + 4.9 = 7.9 genes, the smallest sample. The size is rounded down to 7, as a
  // sample cannot give 8 genes, while the notice keeps the unrounded 7.9.
  const InputTable fractional = Read(",a,b\np1,4,4\np2,3,4.9\np3,5,4.5\n");
  EXPECT_EQ(7, fractional.RarefactionSize);
  EXPECT_EQ(std::vector<std::string>{"t.csv: rarefaction size 7, the smallest population sample "
                                     "size (population \"p2\", line 3, 7.9 genes)"},
            fractional.Notices);
  ReadOptions options;
  // A size given by the caller replaces the default, even below the smallest sample of 8, and the
  // notice about the default goes away.
  options.rarefactionSize = 3;
  const InputTable given = Read(",a,b\np1,4,4\np2,3,6.5\np3,5,4.5\n", options);
  EXPECT_EQ(3, given.RarefactionSize);
  EXPECT_TRUE(given.Notices.empty());
}

// An allele without counts is warned of; a population without counts
// is refused (SmallPopulations).
TEST(DelimitedFile, WarnsOfAllelesWithoutCounts) {
  const InputTable table = Read(",a,b,c,d\np1,1,0,0,1\np2,1,0,0,2\np3,3,0,0,1\n");
  // One warning covers all the empty alleles: it is placed at the first, "b" at column 4 of the
  // header, and lists the others after it.
  EXPECT_EQ((std::vector<std::string>{"t.csv:1:4: allele \"b\" has no counts: its column is all zeros; "
                                      "so does 1 more allele: \"c\""}),
            table.Warnings);
  // The empty alleles stay in the table as columns of zeros; the warning removes nothing.
  EXPECT_EQ((Table{{1, 0, 0, 1}, {1, 0, 0, 2}, {3, 0, 0, 1}}), testing::CountsByPopulation(table));
  ReadOptions options;
  options.transpose = true;
  // Transposed, the rows p1 to p4 are alleles, in spite of their names, and a, b and c are
  // populations with 3, 4 and 5 genes. The warning gives the row's line without a column.
  EXPECT_EQ((std::vector<std::string>{"t.csv:2: allele \"p1\" has no counts: its row is all zeros; so "
                                      "does 1 more allele: \"p3\""}),
            Read(",a,b,c\np1,0,0,0\np2,1,2,3\np3,0,0,0\np4,2,2,2\n", options).Warnings);
}

// Latin-1 names: one warning for the table, and JSON files that a strict
// reader takes, holding the Latin-1 reading of each stray byte.
TEST(DelimitedFile, NamesThatAreNotUtf8AreWarnedOfAndGiveValidJson) {
  testing::TempDir dir;
  // \xfc and \xf6 are ü and ö in Latin-1, and neither byte is valid UTF-8 where it stands here.
  // Bern is plain ASCII and must not be counted in the warning.
  testing::WriteFile(dir.File("in.csv"), ",a,b\nZ\xfcrich,3,1\nK\xf6ln,1,2\nBern,2,2\n");
  const testing::BatchRun run = testing::RunBatch({"--table", dir.File("t.json"), "--curve", dir.File("c.json"),
                                                   dir.File("in.csv"), dir.File("out.txt")});
  EXPECT_EQ(0, run.exitStatus);
  const std::string warning = PlaceText(dir.File("in.csv"), 2) +
                              ": population name \"Z\\xFCrich\" is not UTF-8: the JSON files give each byte "
                              "of it that is not as the Latin-1 character of that byte (and of 1 more names)";
  EXPECT_NE(std::string::npos, run.standardError.find("vantrel-batch: warning: " + warning + "\n"));
  const std::string names = dir.File("names");
  // Python opens each file as strict UTF-8 and parses it, so a stray byte or broken JSON would
  // fail the command. It prints one line per file, the table first and then the curve, with the
  // population names joined by "|".
  const std::string command = "python3 -c 'import json, sys\n"
                              "for path in sys.argv[1:]:\n"
                              "    doc = json.load(open(path, encoding=\"utf-8\"))\n"
                              "    print(\"|\".join(p[\"population\"] for p in doc[\"populations\"]))\n' '" +
                              dir.File("t.json") + "' '" + dir.File("c.json") + "' > '" + names + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  // Each Latin-1 byte has become the two-byte UTF-8 form of its character, \xfc giving \xc3\xbc,
  // and both files agree on the names.
  EXPECT_EQ("Z\xc3\xbcrich|K\xc3\xb6ln|Bern\nZ\xc3\xbcrich|K\xc3\xb6ln|Bern\n", testing::ReadFile(names));
}

}  // namespace
}  // namespace vantrel
