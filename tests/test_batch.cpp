// vantrel-batch from the outside: exit statuses, messages, the output file
// left as it was on every failure, and the options: table files, the
// rarefaction curve, standard output, quiet runs, wrong arguments and --help.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "input/InputFile.h"
#include "report/CurveExport.h"
#include "report/TableExport.h"

namespace vantrel {
namespace {

using testing::FolderNames;
using testing::Lines;
using testing::ReadFile;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

TEST(Batch, ExitStatusAndMessagePerOutcome) {
  struct Case {
    const char* name;
    // With nullptr the file is not created, so the run gets a path that leads nowhere.
    const char* input;  // nullptr: no such file
    int exitStatus;
    // May hold {input}, which the loop swaps for the real path of the input file.
    const char* message;  // what standard error holds
  } cases[] = {
      {"input missing", nullptr, 2, "vantrel-batch: Input File do not exist.\n"},
      {"two populations", "3 2 2\r\n1 1 1\r\n1 1 1\r\n", 3,
       "vantrel-batch: The number of populations must be bigger than 2.\n"},
      {"all zero", "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n", 4, "vantrel-batch: out of range (Tot)\n"},
      {"single allele", "2 3 2\r\n1 0\r\n2 0\r\n3 0\r\n", 4, "vantrel-batch: out of range (Pbt)\n"},
      {"malformed", "3 3 2\r\n1 1,5 1\r\n", 5,
       "vantrel-batch: {input}:2:3: Invalid numeric input: \"1,5\" is not a number\n"},
      {"empty population", "3 3 2\r\n0 0 0\r\n2 1 1\r\n1 1 2\r\n", 6,
       "vantrel-batch: Invalid floating point operation\n"},
      {"single gene", "2 3 2\r\n1 0\r\n2 1\r\n3 3\r\n", 6,
       "vantrel-batch: Floating point division by zero\n"},
      {"totals beyond 32 bits", "2 3 2\r\n2e9 1\r\n2e9 1\r\n1 1\r\n", 9,
       "vantrel-batch: Integer overflow: Tot is beyond the 32-bit range\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps the files of one outcome from reaching the next.
    TempDir dir;
    if (c.input) WriteFile(dir.File("in.txt"), c.input);
    std::string message = c.message;
    // The path changes with each temporary folder, so it cannot stand in the table. Only the first
    // {input} in a message is replaced.
    if (const std::size_t at = message.find("{input}"); at != std::string::npos) {
      message.replace(at, std::string("{input}").size(), dir.File("in.txt"));
    }
    testing::ExpectRefusedLeavingOutputsAlone(dir.File("in.txt"), c.exitStatus, message);
  }
}

// The failure speaks on two channels: the status word goes to standard output, the explanation to
// standard error. The table of outcomes states only the message for standard error, so the word is
// pinned here.
TEST(Batch, OutOfRangeStillPrintsTheStatusLine) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n");
  const testing::BatchRun run = RunBatch({dir.File("in.txt"), dir.File("out.txt")});
  EXPECT_EQ("PROBLEME\n", run.standardOutput);
}

TEST(Batch, Arguments) {
  EXPECT_EQ(1, RunBatch({}).exitStatus);
  EXPECT_EQ(1, RunBatch({"only-one"}).exitStatus);
  const testing::BatchRun help = RunBatch({"--help"});
  EXPECT_EQ(0, help.exitStatus);
  // A find result of 0 means the text begins with the usage line; what follows it is free to
  // change.
  EXPECT_EQ(0u, help.standardOutput.find("Usage: vantrel-batch [OPTIONS] INPUT [OUTPUT]\n"));
  const testing::BatchRun version = RunBatch({"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ("vantrel-batch 1.02\n", version.standardOutput);
}

TEST(Batch, OutputThatCannotBeWritten) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), testing::kThreeByThreeText);
  // /dev/full can be opened, but writing to it fails with ENOSPC, so this covers an error that
  // shows up only once the report is written or flushed. The empty standard output shows that the
  // success line is not printed before the write is known to have worked.
  const testing::BatchRun full = RunBatch({dir.File("in.txt"), "/dev/full"});
  EXPECT_EQ(7, full.exitStatus);
  EXPECT_EQ("", full.standardOutput);
  EXPECT_NE(std::string::npos, full.standardError.find("No space left on device"));
  // Here the folder "no" does not exist, so opening the output fails already. Both kinds of
  // failure share exit status 7.
  const testing::BatchRun noFolder = RunBatch({dir.File("in.txt"), dir.File("no/out.txt")});
  EXPECT_EQ(7, noFolder.exitStatus);
}

TEST(Batch, RefusesAHugeHeaderAtOnce) {
  TempDir dir;
  // The header announces 10,000,000,000 cells and the body holds three numbers. Status 8 rather
  // than the malformed status 5 means the size is judged from the header, before the missing cells
  // are noticed.
  WriteFile(dir.File("in.txt"), "100000 100000 10\r\n1 2 3\r\n");
  const testing::BatchRun run = RunBatch({dir.File("in.txt"), dir.File("out.txt")});
  EXPECT_EQ(8, run.exitStatus);
  // Only the beginning of the message is compared, so its ending may vary from machine to machine.
  EXPECT_EQ(0u, run.standardError.find("vantrel-batch: Out of memory: 100000 alleles by 100000 populations"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

// A folder with the worked example table as in.txt.
struct GoodTable {
  // Must stay the first member: in and out are initialised from it, and members are initialised in
  // the order of their declaration.
  TempDir dir;
  std::string in = dir.File("in.txt");
  std::string out = dir.File("out.txt");
  // Creates the input only. The output does not exist until a run makes it, which the tests that
  // list the folder's contents rely on.
  GoodTable() { WriteFile(in, ReadFile(testing::Fixture("three-by-three.txt"))); }
};

// The report of that table, as a run without options appends it to a
// new file.
std::string PlainReport() {
  // Runs in a folder of its own, so a caller may compare the result with a report made elsewhere.
  // That holds only while the report does not contain the paths of its files. A failed run is
  // counted against the calling test.
  GoodTable table;
  EXPECT_EQ(0, RunBatch({table.in, table.out}).exitStatus);
  return ReadFile(table.out);
}

TEST(Batch, TableFilesBesideTheReport) {
  GoodTable table;
  // Options stand before and after INPUT and OUTPUT on purpose, and --table is given three times:
  // each use adds a file instead of replacing the last one.
  const std::vector<std::string> arguments = {"--table", table.dir.File("a.json"), table.in, table.out, "--table",
                                              table.dir.File("b.tsv"), "--table", table.dir.File("c.csv")};
  const testing::BatchRun run = RunBatch(arguments);
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("Analysis Complete\n", run.standardOutput);
  EXPECT_EQ("", run.standardError);
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
  // The expected files are built in this process from the same input and then compared byte for
  // byte with what the program wrote. The digest and the arguments have to be filled in by hand,
  // because the provenance records both.
  RunProducts products = testing::TableProducts(ReadInputFile(table.in), table.in);
  products.inputSha256 = testing::Sha256Sum(table.in);
  products.arguments = arguments;
  const ResultTables tables = ResultTablesOf(products);
  EXPECT_EQ(JsonText(products), ReadFile(table.dir.File("a.json")));
  EXPECT_EQ(RunJson(products, ""), ReadFile(table.dir.File("b.tsv.provenance.json")));
  EXPECT_EQ(DelimitedText(tables.populations, '\t'), ReadFile(table.dir.File("b.tsv")));
  // The totals go to a second file whose name gets ".totals" in front of the extension, so b.tsv
  // brings b.totals.tsv with it.
  EXPECT_EQ(DelimitedText(tables.totals, '\t'), ReadFile(table.dir.File("b.totals.tsv")));
  EXPECT_EQ(DelimitedText(tables.populations, ','), ReadFile(table.dir.File("c.csv")));
  EXPECT_EQ(DelimitedText(tables.totals, ','), ReadFile(table.dir.File("c.totals.csv")));
  // The listing is exact, so a leftover temporary file would fail it as well. The JSON file has no
  // companion, as it carries its own provenance; a delimited table gets one companion, shared with
  // its totals file.
  EXPECT_EQ((std::set<std::string>{"in.txt", "out.txt", "a.json", "b.tsv", "b.totals.tsv", "b.tsv.provenance.json",
                                   "c.csv", "c.totals.csv", "c.csv.provenance.json"}),
            FolderNames(table.dir.File("")));
}

// A population smaller than n: its Pb is left out of the table files with
// the reason, and the report is the plain run's, with the stored Pb.
TEST(Batch, APopulationSmallerThanNChangesNoReport) {
  GoodTable table;
  const std::string small = table.dir.File("small.txt");
  // The rows hold 8, 5 and 2 genes against n = 4, so only the last population is too small.
  WriteFile(small, "3 3 4\r\n3 4 1\r\n1 2 2\r\n1 1 0\r\n");  // population 3 holds 2 genes
  ASSERT_EQ(0, RunBatch({"--quiet", "--table", table.dir.File("t.json"), "--table", table.dir.File("t.csv"), small,
                         table.dir.File("with.report")})
                   .exitStatus);
  // The same table without table files. Its report must match the one above byte for byte, which
  // shows that leaving Pb out of the table files does not reach the report.
  ASSERT_EQ(0, RunBatch({"--quiet", small, table.dir.File("plain.report")}).exitStatus);
  EXPECT_EQ(ReadFile(table.dir.File("plain.report")), ReadFile(table.dir.File("with.report")));
  const std::string reason = "the population holds 2 genes, fewer than n = 4";
  EXPECT_NE(std::string::npos, ReadFile(table.dir.File("t.json")).find("{\"population\": \"3\", \"N\": 2, "));
  EXPECT_NE(std::string::npos, ReadFile(table.dir.File("t.json")).find("\"Pb\": null, \"Pb_se\": null, "));
  EXPECT_NE(std::string::npos, ReadFile(table.dir.File("t.json")).find("\"note\": \"" + reason + "\"}"));
  const std::string csv = ReadFile(table.dir.File("t.csv"));
  // Runs from the row of population 3 to the end of the file. The comparison of the note below
  // therefore needs that row to be the last one. Were the row absent, substr would throw and the
  // test would fail there.
  const std::string row = csv.substr(csv.find("\n3,"));
  // Four commas in a row enclose three empty fields.
  EXPECT_NE(std::string::npos, row.find(",,,,")) << row;  // Pb, Pb_se, Pb_private
  const std::string note = "\"" + reason + "\"\n";  // quoted: it holds a comma
  EXPECT_EQ(note, row.substr(row.size() - note.size()));
}

// The provenance of every JSON file and TSV companion gives the SHA-256 of
// the input's bytes as sha256sum does, the input read once: a native file
// (with text after a Ctrl-Z, which the reader leaves), a delimited table,
// and both through a pipe, as standard input and as a path read in blocks.
TEST(Batch, ProvenanceGivesTheInputsSha256) {
  // Supplies the folder and the output path; its worked example table is not read in this test.
  GoodTable table;
  std::string native = "3 2000 2\n";
  // Each population holds at least n = 2 genes: the smallest rows, such as p = 35, are "0 1 1". No
  // row can fail for being too small, and the 2000 rows make the file long enough to be read in
  // several blocks.
  for (int p = 1; p <= 2000; ++p) native += std::to_string(p % 7) + " " + std::to_string(p % 5 + 1) + " 1\n";
  // Read through a pipe in blocks, the reader stops at the Ctrl-Z blocks
  // before the end: the digest reads the rest.
  testing::WriteFile(table.dir.File("big.txt"), native + "\x1a" + std::string(50000, 'z'));
  // file is what the digest is taken of, input is the argument the program gets, and front is
  // shell text put before the command, here a cat that feeds the pipe.
  const struct {
    std::string file, input, front;
  } cases[] = {
      {table.dir.File("big.txt"), table.dir.File("big.txt"), ""},
      {table.dir.File("big.txt"), "-", "cat '" + table.dir.File("big.txt") + "' | "},
      {table.dir.File("big.txt"), "/dev/stdin", "cat '" + table.dir.File("big.txt") + "' | "},
      {testing::Fixture("plots.csv"), testing::Fixture("plots.csv"), ""},
      {testing::Fixture("plots.csv"), "-", "cat '" + testing::Fixture("plots.csv") + "' | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front + c.input);
    // Runs append to the report, so the one from the previous case is removed first.
    std::filesystem::remove(table.out);
    ASSERT_EQ(0, RunBatch({"--quiet", "--table", table.dir.File("t.json"), "--table", table.dir.File("t.tsv"),
                           "--curve", table.dir.File("c.json"), c.input, table.out},
                          c.front)
                     .exitStatus);
    // The expected digest covers the whole file, including the 50,000 bytes after the Ctrl-Z that
    // never become counts.
    const std::string digest = "\"input_sha256\": \"" + testing::Sha256Sum(c.file) + "\"";
    // JSON files carry the digest themselves. A TSV table has no place for it, so its companion is
    // searched instead.
    for (const char* file : {"t.json", "t.tsv.provenance.json", "c.json"}) {
      EXPECT_NE(std::string::npos, ReadFile(table.dir.File(file)).find(digest)) << file;
    }
  }
}

TEST(Batch, CurveBesideTheReport) {
  GoodTable table;
  // Builds the expected curve in this process, from the same input the program will read.
  RunProducts curve = testing::TableProducts(ReadInputFile(table.in), table.in, {CurveExtent::Whole, false, {}});
  curve.inputSha256 = testing::Sha256Sum(table.in);
  // The same vector is used for the run and for the expected JSON, because the file records the
  // arguments it was made with. A change to one thus reaches the other.
  curve.arguments = {"--curve", table.dir.File("c.json"), table.in, table.out, "--table", table.dir.File("t.json")};
  const CurveTables tables = CurveTablesOf(*curve.curve, CurveSizes(curve.curve->LargestSize, {}));
  const testing::BatchRun run = RunBatch(curve.arguments);
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("Analysis Complete\n", run.standardOutput);
  EXPECT_EQ("", run.standardError);
  // Has to come before the second run below, which names the same output file and would append
  // another report to it.
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
  EXPECT_EQ(CurveJson(curve, {}), ReadFile(table.dir.File("c.json")));
  ASSERT_EQ(0, RunBatch({"--curve", table.dir.File("c.csv"), table.in, table.out}).exitStatus);
  EXPECT_EQ(DelimitedText(tables.populations, ','), ReadFile(table.dir.File("c.csv")));
  EXPECT_EQ(DelimitedText(tables.pooled, ','), ReadFile(table.dir.File("c.pooled.csv")));
  // Again an exact listing: the pooled curve is a second file beside c.csv, and the two share one
  // companion.
  EXPECT_EQ((std::set<std::string>{"in.txt", "out.txt", "c.json", "t.json", "c.csv", "c.pooled.csv",
                                   "c.csv.provenance.json"}),
            FolderNames(table.dir.File("")));
}

// Population 3 holds 3 genes, fewer than n = 5: the run completes, the curve
// has no values for it from g = 4 on, and says so once.
TEST(Batch, CurveWarnsOfSamplesSmallerThanN) {
  TempDir dir;
  // The populations hold 6, 6 and 3 genes.
  WriteFile(dir.File("in.txt"), "2 3 5\r\n4 2\r\n3 3\r\n2 1\r\n");
  const testing::BatchRun run =
      RunBatch({"--quiet", "--curve", dir.File("c.tsv"), dir.File("in.txt"), dir.File("out.txt")});
  EXPECT_EQ(0, run.exitStatus);
  const std::string warning =
      "\nvantrel-batch: warning: curve: the sample of population 3 is smaller than g = 4: no values "
      "for it from there on\n";
  // The warning text starts with a line break so that it matches whole lines only. Putting a line
  // break before the output lets it match on the very first line too.
  const std::size_t at = ("\n" + run.standardError).find(warning);
  EXPECT_NE(std::string::npos, at) << run.standardError;
  // Starting one character further on still finds a repeat that follows directly, since the line
  // break that ends one warning is also the one that begins the next.
  EXPECT_EQ(std::string::npos, ("\n" + run.standardError).find(warning, at + 1)) << "once";
  // The row for g = 4 is still written, with its three value fields empty, so the rows stay
  // regular for whoever reads the table.
  EXPECT_NE(std::string::npos, ReadFile(dir.File("c.tsv")).find("\n3\t4\t\t\t\n"));
}

TEST(Batch, CurveOfALargeNIsWrittenAtAThousandSizesUnlessAllAreAsked) {
  // A file of a few bytes asks for a curve to n = 250,000.
  TempDir dir;
  // The populations hold 300,001, 310,000 and 250,005 genes, each at least n, so no row is blank
  // for want of genes.
  WriteFile(dir.File("in.txt"), "2 3 250000\n300000 1\n250000 60000\n250000 5\n");
  // OUTPUT is left out, which is accepted here because --curve already names a file to write.
  ASSERT_EQ(0, RunBatch({"--quiet", "--curve", dir.File("c.csv"), dir.File("in.txt")}).exitStatus);
  const std::string pooled = ReadFile(dir.File("c.pooled.csv"));
  EXPECT_EQ(1002, std::count(pooled.begin(), pooled.end(), '\n'));  // header, g = 1, 250 .. 250000
  // A single gene shows exactly one allele, so RT and RS are both 1 at g = 1, and the RST field is
  // empty there. The next row being g = 250 shows that the sizes between are left out.
  EXPECT_EQ(0u, pooled.find("g,RT,RS,RST\n1,1,1,\n250,"));
  EXPECT_NE(std::string::npos, pooled.find("\n250000,"));

  // Every g when asked; a file at fewer sizes holds the same rows at those.
  WriteFile(dir.File("small.txt"), "2 3 30\n40 1\n35 5\n30 2\n");
  // Seven sizes up to n = 30 are 1, 5, 10, 15, 20, 25 and 30: the first gene and then even steps
  // that end on n.
  ASSERT_EQ(0, RunBatch({"--quiet", "--curve-points", "7", "--curve", dir.File("seven.csv"), dir.File("small.txt")})
                   .exitStatus);
  ASSERT_EQ(0, RunBatch({"--quiet", "--curve-points", "all", "--curve", dir.File("all.csv"), dir.File("small.txt")})
                   .exitStatus);
  const std::vector<std::string> every = Lines(ReadFile(dir.File("all.csv")));
  const std::vector<std::string> everyPooled = Lines(ReadFile(dir.File("all.pooled.csv")));
  // Three populations with 30 sizes each and a header make 91 lines; the pooled curve has 30 sizes
  // and a header. Both are asserts because the lines are indexed below, and a shorter file would
  // be read past its end.
  ASSERT_EQ(91u, every.size());
  ASSERT_EQ(31u, everyPooled.size());
  std::vector<std::string> expected = {every[0]}, expectedPooled = {everyPooled[0]};
  for (const int population : {0, 30, 60}) {
    for (const int g : {1, 5, 10, 15, 20, 25, 30}) expected.push_back(every[population + g]);
  }
  for (const int g : {1, 5, 10, 15, 20, 25, 30}) expectedPooled.push_back(everyPooled[g]);
  EXPECT_EQ(expected, Lines(ReadFile(dir.File("seven.csv"))));
  EXPECT_EQ(expectedPooled, Lines(ReadFile(dir.File("seven.pooled.csv"))));
}

// Many rows sit just outside a limit: --n 0 and 2147483648, --level 1, --plot-width 30. Others fix
// rules that are easy to lose: an option given twice is refused even if both values agree, as with
// --seed 1, and upper and lower case differ, so BCa is not bca. INPUT alone is refused when no
// option names a file to write.
TEST(Batch, WrongArgumentsEndBeforeTheRun) {
  // IN, OUT and X.json stand for files in the test's folder.
  const struct {
    std::vector<std::string> arguments;
    // Without the program's name in front and the two usage lines behind, which are the same for
    // every row and are added in the comparison.
    std::string message;
  } cases[] = {
      {{"--table", "t.txt", "IN", "OUT"}, "--table 't.txt': a table file name ends in .json, .tsv or .csv"},
      {{"--curve", "c.txt", "IN", "OUT"}, "--curve 'c.txt': a curve file name ends in .json, .tsv or .csv"},
      {{"IN", "OUT", "--table", "t"}, "--table 't': a table file name ends in .json, .tsv or .csv"},
      {{"--plot", "f.jpg", "IN", "OUT"}, "--plot 'f.jpg': a figure file name ends in .svg, .pdf or .png"},
      {{"--plot-kind", "bars", "IN", "OUT"},
       "--plot-kind takes curves, contributions, diversity or all, not \"bars\""},
      {{"--plot-width", "30", "IN", "OUT"},
       "--plot-width takes a width in millimetres from 40 to 500, not \"30\""},
      {{"--plot-width", "85mm", "IN", "OUT"},
       "--plot-width takes a width in millimetres from 40 to 500, not \"85mm\""},
      {{"--units", "cells", "IN", "OUT"}, "--units takes genes or individuals, not \"cells\""},
      {{"--allele-noun", "taxa", "IN", "OUT"},
       "--allele-noun takes alleles, species or haplotypes, not \"taxa\""},
      {{"--table", "X.json", "--format", "csv", "IN", "OUT"},
       "--format takes native or delimited, not \"csv\""},
      {{"--sep", "|", "IN", "OUT"}, "--sep takes , or ; or tab or space, not \"|\""},
      {{"--names", "last", "IN", "OUT"}, "--names takes none or first, not \"last\""},
      {{"--n", "5", "--n=6", "IN", "OUT"}, "option --n is given twice"},
      {{"--bootstrap", "9", "--seed", "1", "--seed", "1", "--table", "X.json", "IN", "OUT"},
       "option --seed is given twice"},
      {{"--sep", ",", "--sep", ";", "IN", "OUT"}, "option --sep is given twice"},
      {{"--long", "--transpose", "IN", "OUT"},
       "--long takes neither --transpose nor --names: a long table's columns are population, allele and count"},
      {{"--long", "--names", "first", "IN", "OUT"},
       "--long takes neither --transpose nor --names: a long table's columns are population, allele and count"},
      {{"--table", "X.json", "IN", "OUT", "X.json"}, "INPUT and at most OUTPUT are needed, and nothing more"},
      {{"--n", "0", "IN", "OUT"}, "--n takes a whole number from 1 to 2147483647, not \"0\""},
      {{"--n", "-3", "IN", "OUT"}, "--n takes a whole number from 1 to 2147483647, not \"-3\""},
      {{"--n", "12x", "IN", "OUT"}, "--n takes a whole number from 1 to 2147483647, not \"12x\""},
      {{"--n=2147483648", "IN", "OUT"}, "--n takes a whole number from 1 to 2147483647, not \"2147483648\""},
      {{"--n", "", "IN", "OUT"}, "--n takes a whole number from 1 to 2147483647, not \"\""},
      {{"--bogus", "IN", "OUT"}, "unknown option \"--bogus\""},
      {{"-xq", "IN", "OUT"}, "unknown option \"-x\""},
      {{"--quiet=yes", "IN", "OUT"}, "option \"--quiet=yes\" takes no value"},
      {{"IN", "OUT", "--table"}, "option \"--table\" needs a value"},
      {{"IN"}, "INPUT and OUTPUT are both needed, and nothing more"},
      {{"IN", "OUT", "X.json"}, "INPUT and OUTPUT are both needed, and nothing more"},
      {{}, "INPUT and OUTPUT are both needed, and nothing more"},
      {{"--jackknife", "IN", "OUT"}, "--jackknife and --bootstrap add to the table files: give --table FILE too"},
      {{"--bootstrap", "0", "--table", "X.json", "IN", "OUT"},
       "--bootstrap takes a whole number from 1 to 10000000, not \"0\""},
      {{"--bootstrap", "9", "--seed", "-1", "--table", "X.json", "IN", "OUT"},
       "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\""},
      {{"--bootstrap", "9", "--level", "1", "--table", "X.json", "IN", "OUT"},
       "--level takes a number between 0 and 1, not \"1\""},
      {{"--bootstrap", "9", "--interval", "BCa", "--table", "X.json", "IN", "OUT"},
       "--interval takes percentile, basic, centred or bca, not \"BCa\""},
      {{"--curve-points", "0", "--curve", "X.json", "IN", "OUT"},
       "--curve-points takes a whole number from 1 to 2147483647 or all, not \"0\""},
      {{"--curve-points", "every", "--curve", "X.json", "IN", "OUT"},
       "--curve-points takes a whole number from 1 to 2147483647 or all, not \"every\""},
      {{"--bootstrap", "9", "--resample", "chao", "--table", "X.json", "IN", "OUT"},
       "--resample takes observed or estimated, not \"chao\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    GoodTable table;
    std::vector<std::string> arguments;
    // A placeholder is replaced only if it is the whole argument, so one written as
    // "--table=X.json" would reach the program unchanged.
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument == "IN" ? table.in : argument == "OUT" ? table.out
                          : argument == "X.json" ? table.dir.File("x.json") : argument);
    }
    const testing::BatchRun run = RunBatch(arguments);
    EXPECT_EQ(1, run.exitStatus);
    EXPECT_EQ("", run.standardOutput);
    EXPECT_EQ("vantrel-batch: " + c.message + "\nUsage: vantrel-batch [OPTIONS] INPUT [OUTPUT]\n" +
                  "Try 'vantrel-batch --help' for more information.\n",
              run.standardError);
    // Neither a report nor x.json may appear: the arguments are judged before any output file is
    // created.
    EXPECT_EQ(std::set<std::string>{"in.txt"}, FolderNames(table.dir.File("")));
  }
}

TEST(Batch, IntervalsGoToTheTableFilesAndTheSeedDecidesThem) {
  GoodTable table;
  const std::string four = table.dir.File("four.txt");
  // Four populations with 7, 11, 8 and 11 genes.
  WriteFile(four, "3 4 2\r\n5 2 0\r\n0 7 4\r\n3 1 4\r\n9 0 2\r\n");
  // Runs that differ only in the seed and in the names of their files, so a difference in the
  // results can be put down to the seed.
  auto run = [&](const std::string& seed, const std::string& name) {
    return RunBatch({"--quiet", "--jackknife", "--bootstrap", "30", "--seed", seed, "--table",
                     table.dir.File(name + ".json"), "--table", table.dir.File(name + ".csv"), four,
                     table.dir.File(name + ".report")});
  };
  ASSERT_EQ(0, run("8", "a").exitStatus);
  ASSERT_EQ(0, run("8", "b").exitStatus);
  ASSERT_EQ(0, run("9", "c").exitStatus);
  const std::string json = ReadFile(table.dir.File("a.json"));
  EXPECT_NE(std::string::npos, json.find("{\"statistic\": \"hS\", \"value\": "));
  EXPECT_NE(std::string::npos, json.find(", \"jackknife_se\": "));
  EXPECT_NE(std::string::npos,
            json.find("\"bootstrap\": {\"replicates\": 30, \"seed\": 8, \"level\": 0.95, \"interval\": \"centred\", "
                      "\"resample\": \"observed\", "));
  // After the provenance, which names each run's own files.
  auto results = [&](const std::string& name) {
    // Cuts the text at the first key after the provenance. If that key were renamed, find would
    // give npos and substr would throw.
    const std::string text = ReadFile(table.dir.File(name + ".json"));
    return text.substr(text.find("\n  \"rarefaction_size\": "));
  };
  EXPECT_NE(std::string::npos, json.find("\"arguments\": [\"--quiet\", \"--jackknife\", \"--bootstrap\", \"30\", "
                                         "\"--seed\", \"8\", \"--table\", "));
  // The seed closes the provenance too, right after the list of arguments.
  EXPECT_NE(std::string::npos, json.find("], \"seed\": 8},\n"));
  EXPECT_EQ(results("a"), results("b"));
  EXPECT_EQ(ReadFile(table.dir.File("a.csv")), ReadFile(table.dir.File("b.csv")));
  EXPECT_NE(results("a"), results("c"));
  const std::string header =
      "statistic,value,jackknife_se,jackknife_bias,boot_se,boot_lower,boot_upper,boot_inside,note\n";
  // Only the first line is pinned here; the values below it depend on the random draws.
  EXPECT_EQ(header, ReadFile(table.dir.File("a.totals.csv")).substr(0, header.size()));
  // The report is the plain run's.
  ASSERT_EQ(0, RunBatch({four, table.dir.File("plain.report")}).exitStatus);
  EXPECT_EQ(ReadFile(table.dir.File("plain.report")), ReadFile(table.dir.File("a.report")));
}

TEST(Batch, EachIntervalKindGivesTheSameFilesOnAnyNumberOfThreads) {
  GoodTable table;
  const std::string five = table.dir.File("five.txt");
  // Five populations with 10, 12, 9, 13 and 8 genes, all above n = 3.
  WriteFile(five, "4 5 3\r\n5 2 0 3\r\n0 7 4 1\r\n3 1 4 1\r\n9 0 2 2\r\n2 2 2 2\r\n");
  std::set<std::string> kinds;
  for (const std::string kind : {"percentile", "basic", "centred", "bca"}) {
    std::string first;
    for (const std::string threads : {"1", "2", "4"}) {
      // Kind and thread count together make the name, so no run writes over the files of another
      // and no report is appended to twice.
      const std::string name = table.dir.File(kind + threads);
      ASSERT_EQ(0, RunBatch({"--quiet", "--bootstrap", "40", "--seed", "5", "--interval", kind, "--threads", threads,
                             "--table", name + ".json", "--table", name + ".tsv", five, name + ".report"})
                       .exitStatus);
      // After the provenance, which names each run's own files and options.
      const std::string json = ReadFile(name + ".json");
      // --threads is among the recorded arguments, so the provenance differs between runs that
      // must otherwise agree. The TSV files hold none and are compared whole.
      const std::string files = json.substr(json.find("\n  \"rarefaction_size\": ")) + ReadFile(name + ".tsv") +
                                ReadFile(name + ".totals.tsv");
      // The run on one thread becomes the reference, and the runs on two and four threads have to
      // match it byte for byte. This fails if the draws or the order of summing depend on how the
      // replicates are shared out.
      if (first.empty()) first = files;
      EXPECT_EQ(first, files) << kind << ", " << threads << " threads";
    }
    EXPECT_NE(std::string::npos, first.find("\"interval\": \"" + kind + "\""));
    EXPECT_NE(std::string::npos, first.find("\"Hk_boot_inside\": "));
    kinds.insert(first);
  }
  EXPECT_EQ(4u, kinds.size());  // every kind gives its own intervals
}

TEST(Batch, TheEstimatedPopulationsGiveTheSameFilesOnAnyNumberOfThreads) {
  GoodTable table;
  const std::string five = table.dir.File("five.txt");
  // The populations hold 10, 9, 7, 12 and 7 genes, all above n = 3.
  WriteFile(five, "4 5 3\r\n5 2 0 3\r\n0 7 1 1\r\n1 1 4 1\r\n9 0 1 2\r\n1 2 2 2\r\n");
  std::string first;
  for (const std::string threads : {"1", "2", "4"}) {
    const std::string name = table.dir.File("estimated" + threads);
    ASSERT_EQ(0, RunBatch({"--quiet", "--bootstrap", "40", "--seed", "5", "--resample", "estimated", "--threads",
                           threads, "--table", name + ".json", "--table", name + ".tsv", five, name + ".report"})
                     .exitStatus);
    const std::string json = ReadFile(name + ".json");
    EXPECT_NE(std::string::npos, json.find("\"arguments\": [\"--quiet\", \"--bootstrap\", \"40\", \"--seed\", \"5\", "
                                           "\"--resample\", \"estimated\", "));
    const std::string files = json.substr(json.find("\n  \"rarefaction_size\": ")) + ReadFile(name + ".tsv") +
                              ReadFile(name + ".totals.tsv");
    if (first.empty()) first = files;
    EXPECT_EQ(first, files) << threads << " threads";
  }
  // No --interval was given, so this also pins centred as the default.
  EXPECT_NE(std::string::npos, first.find("\"interval\": \"centred\", \"resample\": \"estimated\", "));
  // The same seed and replicates without --resample: the choice of resampling must change the
  // table files, and must leave the report as it is.
  ASSERT_EQ(0, RunBatch({"--quiet", "--bootstrap", "40", "--seed", "5", "--table", table.dir.File("observed.tsv"),
                         five, table.dir.File("observed.report")})
                   .exitStatus);
  EXPECT_NE(ReadFile(table.dir.File("observed.tsv")), ReadFile(table.dir.File("estimated1.tsv")));
  EXPECT_EQ(ReadFile(table.dir.File("observed.report")), ReadFile(table.dir.File("estimated1.report")));
}

TEST(Batch, IntervalsThatTheTableDoesNotAllowWriteNothing) {
  GoodTable table;
  const std::string fractional = table.dir.File("fractional.txt");
  WriteFile(fractional, "2 4 2\r\n5 2.5\r\n1 7\r\n3 1\r\n9 2\r\n");
  // The fraction is no fault of the file as such; it is refused because of --bootstrap. The
  // message names the cell counted from 1, population 1 and allele 2. Though the status is 1, as
  // for wrong arguments, no usage lines follow.
  const testing::BatchRun resampled = RunBatch(
      {"--bootstrap", "10", "--table", table.dir.File("f.json"), fractional, table.out});
  EXPECT_EQ(1, resampled.exitStatus);
  EXPECT_EQ("vantrel-batch: The bootstrap resamples genes, so it needs whole counts of 0 or more: "
            "population 1, allele 2 holds 2.5\n",
            resampled.standardError);
  // The interval test above runs --jackknife on four populations with success; the worked example
  // table is refused with status 1.
  const testing::BatchRun jackknifed =
      RunBatch({"--jackknife", "--table", table.dir.File("j.json"), table.in, table.out});
  EXPECT_EQ(1, jackknifed.exitStatus);
  // Neither run left f.json, j.json or out.txt, so the refusal comes before the report is appended
  // and not only before the table files.
  EXPECT_EQ((std::set<std::string>{"in.txt", "fractional.txt"}), FolderNames(table.dir.File("")));
}

TEST(Batch, CtrlCStopsTheReplicatesAndWritesNothing) {
  GoodTable table;
  // A report from before the run, to show that an interrupted run does not even append to it.
  WriteFile(table.out, "earlier\r\n");
  // Replicates enough for minutes; Ctrl-C after one second.
  const testing::BatchRun run =
      RunBatch({"--bootstrap", "10000000", "--table", table.dir.File("t.json"), table.in, table.out},
               "timeout --preserve-status -s INT 1 ");
  // 130 is 128 plus 2, the number of SIGINT. timeout would report 124 of its own if
  // --preserve-status did not pass on the program's status.
  EXPECT_EQ(130, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Interrupted: nothing was written\n", run.standardError);
  EXPECT_EQ("earlier\r\n", ReadFile(table.out));
  EXPECT_EQ((std::set<std::string>{"in.txt", "out.txt"}), FolderNames(table.dir.File("")));
}

TEST(Batch, ReadOptionValuesThatAreAccepted) {
  // What they do is the reader's; here only that they are no wrong arguments.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--sep", ","}, {"--sep", ";"}, {"--sep", "tab"}, {"--sep", "\\t"},
        {"--sep", "\t"}, {"--sep", " "}, {"--sep", "space"}, {"--sep", "whitespace"},
        {"--names", "none"}, {"--names=first"}, {"--long"},
        {"--format", "native"}, {"--format=delimited"}, {"--transpose"},
        {"--n", "5"}, {"--n=2147483647"}}) {
    // Some entries hold the option and its value in one string, so the second element is used only
    // if there is one.
    SCOPED_TRACE(options[0] + " " + (options.size() > 1 ? options[1] : ""));
    GoodTable table;
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {table.in, table.out});
    // Only status 1 is ruled out. An option may be accepted and still not suit this table, such as
    // --long, and the run then ends with another status.
    EXPECT_NE(1, RunBatch(arguments).exitStatus);
  }
}

TEST(Batch, ReportToStandardOutput) {
  const std::string report = PlainReport();
  GoodTable table;
  // With "-" as OUTPUT the report takes standard output, and the status line moves to standard
  // error so that a pipe receives the report and nothing else.
  const testing::BatchRun run = RunBatch({table.in, "-", "--table", table.dir.File("t.json")});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(report, run.standardOutput);
  EXPECT_EQ("Analysis Complete\n", run.standardError);
  EXPECT_TRUE(std::filesystem::exists(table.dir.File("t.json")));
  // Guards against "-" being taken for a file name, which would leave such a file in the working
  // directory.
  EXPECT_FALSE(std::filesystem::exists("-"));
  const testing::BatchRun quiet = RunBatch({"--quiet", table.in, "-"});
  EXPECT_EQ(0, quiet.exitStatus);
  EXPECT_EQ(report, quiet.standardOutput);
  EXPECT_EQ("", quiet.standardError);
}

TEST(Batch, QuietDropsTheStatusLinesOnly) {
  GoodTable table;
  const testing::BatchRun run = RunBatch({"--quiet", table.in, table.out});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("", run.standardOutput);
  EXPECT_EQ("", run.standardError);
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
  // Replaces the good table with one of zeros, to see what a quiet run does when it fails.
  WriteFile(table.in, "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n");
  const testing::BatchRun outOfRange = RunBatch({table.in, table.out, "--quiet"});
  EXPECT_EQ(4, outOfRange.exitStatus);
  EXPECT_EQ("", outOfRange.standardOutput) << "no PROBLEME";
  // The explanation still appears: --quiet silences the status words, not the errors.
  EXPECT_EQ("vantrel-batch: out of range (Tot)\n", outOfRange.standardError);
}

TEST(Batch, HelpListsEveryOptionAndExitStatus) {
  const testing::BatchRun help = RunBatch({"--help"});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ("", help.standardError);
  const std::string& text = help.standardOutput;
  EXPECT_EQ(0u, text.find("Usage: vantrel-batch [OPTIONS] INPUT [OUTPUT]\n"));
  // A new option has to be added here by hand; the exit statuses below follow the program's own
  // table.
  for (const char* option : {"--table FILE", "--curve FILE", "--plot FILE",
                             "--plot-kind curves|contributions|diversity|all", "--plot-width MM",
                             "--units genes|individuals", "--allele-noun alleles|species|haplotypes",
                             "--label NAME[,NAME...]",
                             "--format native|delimited", "--sep SEP", "--transpose", "--n N", "--jackknife",
                             "--bootstrap B", "--seed S", "--level L", "--interval percentile|basic|centred|bca",
                             "--threads N", "--quiet", "--recover", "--help",
                             "--version"}) {
    // The option must begin a help line, indented by two spaces, so a mention within another
    // option's text does not count.
    const std::size_t at = text.find(std::string("\n  ") + option);
    ASSERT_NE(std::string::npos, at) << option;
    // The 3 skips the line break and the two spaces. The character after the option must be a
    // space or a line break, so that "--n N" is not satisfied by a longer entry that merely starts
    // the same way.
    EXPECT_NE(std::string::npos, std::string(" \n").find(text[at + 3 + std::strlen(option)])) << option;
  }
  EXPECT_NE(std::string::npos, text.find("\nInput format:\n"));
  for (const OutcomeRow& row : Outcomes()) {
    if (*row.meaning == '\0') continue;  // the window's alone
    char line[200];
    // The status is right-aligned in three columns with two spaces after it, so status 2 gives "
    // 2  " before its meaning. The buffer holds 199 characters; a longer line would be cut, and
    // only its beginning searched for.
    std::snprintf(line, sizeof line, "\n%3d  %s\n", row.exitStatus, row.meaning);
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
  // --help wins over anything else on the line.
  EXPECT_EQ(text, RunBatch({"in.txt", "--help", "out.txt"}).standardOutput);
}

TEST(Batch, TableFileInAMissingFolder) {
  GoodTable table;
  const std::string json = table.dir.File("missing/t.json");
  const testing::BatchRun run = RunBatch({"--table", json, table.in, table.out});
  EXPECT_EQ(7, run.exitStatus);
  // The success line waits for all the files: one missing table file withholds it although the
  // report is done.
  EXPECT_EQ("", run.standardOutput) << "no Analysis Complete";
  EXPECT_EQ("vantrel-batch: Cannot write '" + json + "': No such file or directory\n",
            run.standardError);
  // The report was appended first and stays: it is complete and correct.
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
}

// A file name with control bytes (here an escape sequence that would turn
// a terminal red) and a direction override reaches the message escaped,
// whichever output it names.
TEST(Batch, FileNamesInMessagesAreEscaped) {
  GoodTable table;
  // The folder is never created, so each write fails and the message has to show the path. A hex
  // escape in a C++ literal runs on for as long as hex digits follow, so "[" and "/" matter here
  // as the characters that end theirs.
  const std::string folder = table.dir.File("missing\x1B[31m\xE2\x80\xAE/");
  const std::string shown = table.dir.File("missing\\x1B[31m\\u{202E}/");
  struct Case {
    const char* option;  // nullptr: the name is OUTPUT
    const char* name;
  } cases[] = {{"--table", "t.json"}, {"--curve", "c.tsv"}, {"--plot", "f.svg"}, {nullptr, "out.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    if (c.option) arguments = {c.option, folder + c.name};
    arguments.push_back(table.in);
    // Without an option the bad path is OUTPUT itself; with one, OUTPUT is good and only the
    // option's file fails.
    arguments.push_back(c.option ? table.out : folder + c.name);
    const testing::BatchRun run = RunBatch(arguments);
    EXPECT_EQ(7, run.exitStatus);
    // Searches for the raw bytes themselves, since an escaped copy elsewhere in the message would
    // not make up for one that slipped through.
    EXPECT_EQ(std::string::npos, run.standardError.find('\x1B'));
    EXPECT_EQ(std::string::npos, run.standardError.find("\xE2\x80\xAE"));
    EXPECT_NE(std::string::npos, run.standardError.find("'" + shown + c.name + "': ")) << run.standardError;
  }
}

TEST(Batch, TableFileInAFolderThatTakesNoWrites) {
  // As an ordinary user: root writes in any folder.
  GoodTable table;
  const std::string front = testing::AsNonRoot();
  // The run may belong to another user than the test, and that user has to be able to create the
  // report in this folder.
  std::filesystem::permissions(table.dir.File(""), std::filesystem::perms::all);
  std::filesystem::create_directory(table.dir.File("locked"));
  WriteFile(table.dir.File("locked/t.csv"), "earlier");
  // Without further options this call replaces all the permission bits, so nobody keeps write
  // permission on the folder: files in it can be read but none can be added or renamed. It comes
  // after t.csv is written, which would fail otherwise.
  std::filesystem::permissions(table.dir.File("locked"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec |
                                                             std::filesystem::perms::others_read |
                                                             std::filesystem::perms::others_exec);
  const std::string csv = table.dir.File("locked/t.csv");
  const testing::BatchRun run = RunBatch({"--table", csv, table.in, table.out}, front);
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot write '" + csv + "': Permission denied\n", run.standardError);
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
  EXPECT_EQ("earlier", ReadFile(csv));
  // No temporary file was left beside the earlier table.
  EXPECT_EQ(std::set<std::string>{"t.csv"}, FolderNames(table.dir.File("locked")));
}

TEST(Batch, TableFileCutShortLeavesTheEarlierOne) {
  // A file size limit that the report fits in and the JSON file does not.
  GoodTable table;
  const std::string json = table.dir.File("t.json");
  WriteFile(json, "earlier");
  // prlimit caps each file at 1000 bytes. By default the kernel ends a process that exceeds the
  // cap with SIGXFSZ; an ignored signal stays ignored in the programs the shell starts, so the
  // write fails with "File too large" instead and the program can report it.
  const testing::BatchRun run =
      RunBatch({"--table", json, table.in, table.out}, "trap '' XFSZ; prlimit --fsize=1000 ");
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot write '" + json + "': File too large\n", run.standardError);
  EXPECT_EQ(PlainReport(), ReadFile(table.out));
  // The earlier file survives whole, neither emptied nor partly overwritten by the attempt that
  // failed.
  EXPECT_EQ("earlier", ReadFile(json));
  EXPECT_EQ((std::set<std::string>{"in.txt", "out.txt", "t.json"}), FolderNames(table.dir.File("")));
}

TEST(Batch, AnAllocationThatFailsIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  // 2000 alleles x 300 populations under an address space of 40 MB: the
  // guard, which measures against the machine's memory, lets the table
  // through, and an allocation of the run fails with std::bad_alloc.
  TempDir dir;
  // Each count lies between 1 and 9, as the remainder by 9 is 0 to 8: allele 2 of population 1
  // gives 17, remainder 8, count 9. No population is empty, so memory is the only thing this run
  // can fail on.
  WriteFile(dir.File("in.txt"), testing::InputFileText(2000, 300, 10, [](int32_t a, int32_t p) {
              return std::to_string(1 + (a * 7 + p * 3) % 9);
            }));
  // The limit is set in a child process so that it binds only the program under test, not the test
  // itself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limit, in bytes; with both equal, the program cannot raise its own limit
    // again.
    const rlimit limit{40000000, 40000000};
    const int out = open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The checks run from left to right: the limit first, then standard output and standard error
    // turned to the two files. These keep their places through execl, so the program's messages
    // end up in "err".
    if (setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || err < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0) {
      // _exit skips the exit handlers and buffered output copied from the test process, which
      // would otherwise run or be printed twice. 99 stands for a failed set-up and 98 for a failed
      // execl, so neither can pass for the expected 8.
      _exit(99);
    }
    // The path is given twice, as the file to run and as the program's own name. The list of
    // arguments must end with a null pointer, and the cast gives it the pointer type that a
    // variadic call cannot supply.
    execl(VANTREL_BATCH, VANTREL_BATCH, dir.File("in.txt").c_str(), dir.File("report.txt").c_str(),
          static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // WEXITSTATUS means something only after a normal exit, so a program killed by a signal, as by
  // an uncaught std::bad_alloc, has to stop the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(8, WEXITSTATUS(status)) << ReadFile(dir.File("err"));
  EXPECT_EQ(0u, ReadFile(dir.File("err")).find("vantrel-batch: ")) << ReadFile(dir.File("err"));
  // The allocation fails before the report is begun, so no partial file may be found.
  EXPECT_FALSE(std::filesystem::exists(dir.File("report.txt")));
#endif
}

}  // namespace
}  // namespace vantrel
