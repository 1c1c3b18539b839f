// The one read of a table file: the format rule, forcing a format, standard
// input, the same report from the same numbers in every format, the
// malformed delimited tables as vantrel-batch reports them, and each form
// in which R and spreadsheets write a table.
#include "input/TableReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/FileDescriptor.h"

namespace vantrel {
namespace {

using testing::Fixture;
using testing::ReadFile;
using testing::RecordingInterface;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

// The three bytes of a UTF-8 byte order mark. As a std::string it can stand on the left of + with
// a literal, which two literals could not.
const std::string kBom = "\xEF\xBB\xBF";

// An x counts as the start of a number here only with a digit behind it: "x3 3 2" and "X3" are
// native, while the next test has "x" alone and "X,a,b" as delimited. Empty input, a lone byte
// order mark, control bytes and leading spaces or line breaks also stay native.
TEST(FormatRule, NativeHeadersAreNative) {
  using namespace std::string_literals;
  // The s suffix keeps the length of a literal, so "\0"s is a string of one NUL byte and not an
  // empty one. "\x01" and "3" are written apart because a hex escape takes as many hex digits as
  // follow, and "\x013" would be the single byte 0x13.
  for (const std::string& start :
       {""s, "3 3 2"s, "3\t3\t2"s, "+3 3 2"s, "-1 3 2"s, "$7FFFFFFF 3 2"s, "x3 3 2"s, "X3"s,
        "0X2 3 2"s, ".5"s, " 3 3 2"s, "\r\n3"s, "\n3"s, "\x01" "3"s, "\x1A"s, "\0"s,
        kBom + "3 3 2", kBom, "0000000000000000000000000000000002 3 1"s}) {
    EXPECT_EQ(TableFormat::Native, DetectFormat(start)) << start;
  }
}

// A leading tab is an empty first header cell, so "\t1\t2\t3" is delimited although digits follow,
// whereas " 3 3 2" with a leading space is native. A byte order mark does not decide the format:
// what comes after it does.
TEST(FormatRule, TablesFromRAndSpreadsheetsAreDelimited) {
  // The elements are spelled out as std::string because the list needs one type throughout, and
  // the kBom sums are already strings.
  for (const std::string& start :
       {std::string("\"\",\"Abarema.macradenia\""), std::string("\tplot1\tplot2"),
        std::string("\t1\t2\t3"), kBom + "\"\",\"a\"", kBom + "site,a", std::string("site;a;b"),
        std::string(",1,2,3"), std::string(";a"), std::string("X,a,b"), std::string("x"),
        std::string("Plot\tA"), std::string("\xC3\x89tage,a")}) {
    EXPECT_EQ(TableFormat::Delimited, DetectFormat(start)) << start;
  }
}

// The native files of the fuzz corpus and the examples are native; the
// examples' CSV files are delimited.
TEST(FormatRule, EveryTableOfTheProjectIsTakenInItsFormat) {
  int files = 0;
  for (const char* folder : {"/../../fuzz/corpus", "/../../examples"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VANTREL_FIXTURES) + folder)) {
      SCOPED_TRACE(entry.path().string());
      // Only the exact extension .csv is expected to be delimited; a file with another extension
      // put directly into one of these folders must be detected as native, or this test fails.
      const bool csv = entry.path().extension() == ".csv";
      EXPECT_EQ(csv ? TableFormat::Delimited : TableFormat::Native, DetectFormat(ReadFile(entry.path().string())));
      ++files;
    }
  }
  // Guards against a loop that passes because it found next to nothing: fewer than 41 files in the
  // two folders together is a failure.
  EXPECT_GT(files, 40);
}

TEST(ReadTable, FollowsTheRuleUnlessAFormatIsForced) {
  TempDir dir;
  const std::string native = dir.File("native.txt"), csv = dir.File("table.csv");
  // A native header gives the number of alleles, the number of populations and the rarefaction
  // size, here 3, 3 and 2, followed by one row for each population.
  WriteFile(native, "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n");
  WriteFile(csv, ",a,b\np1,1,2\np2,3,4\np3,5,6\n");
  EXPECT_EQ(3, ReadTable(native, {}).NbAll);
  EXPECT_EQ(2, ReadTable(csv, {}).NbAll);
  ReadOptions delimited;
  delimited.format = TableFormat::Delimited;
  // A native file forced to be delimited is a whitespace-separated table
  // whose header names the alleles "3" and "2".
  EXPECT_THROW_MSG(ReadTable(native, delimited), ETooFewGenes,
                   native + ":4: population \"1\" holds 1 gene: gene diversity needs two genes or "
                            "more in every population; leave it out of the table or pool it with another");
  ReadOptions forcedNative;
  // The native reader splits at whitespace, not commas, so the whole of ",a,b" is the first token
  // and is rejected at 1:1.
  forcedNative.format = TableFormat::Native;
  EXPECT_THROW_MSG(ReadTable(csv, forcedNative), EMalformedInput,
                   csv + ":1:1: Invalid numeric input: \",a,b\" is not an integer");
  // A file that cannot be read must give the same exception type whether the format is detected or
  // forced.
  for (const ReadOptions& options : {ReadOptions{}, delimited, forcedNative}) {
    EXPECT_THROW_MSG(ReadTable(dir.File("missing.csv"), options), EFichierEntreeEronne, "");
    EXPECT_THROW_MSG(ReadTable(dir.File(""), options), EFichierEntreeEronne, "");
  }
}

// Reads "-" with the file at path as standard input.
InputTable ReadStandardInput(const std::string& path) {
  // Keeps a second descriptor on the real standard input, since the dup2 below replaces what
  // STDIN_FILENO refers to.
  FileDescriptor saved(::dup(STDIN_FILENO));
  FileDescriptor file(::open(path.c_str(), O_RDONLY));
  ::dup2(file.Get(), STDIN_FILENO);
  // Puts standard input back on leaving the function, also when ReadTable throws. It is declared
  // after saved on purpose: locals are destroyed in reverse order, so the saved descriptor is
  // still there when this destructor uses it.
  struct Restore {
    int fd;
    ~Restore() { ::dup2(fd, STDIN_FILENO); }
  } restore{saved.Get()};
  // The table is read before the destructors run, so the redirection holds for the whole read.
  return ReadTable("-", {});
}

TEST(ReadTable, StandardInputIsReadWhole) {
  const InputTable delimited = ReadStandardInput(Fixture("plots.csv"));
  EXPECT_EQ(6, delimited.NbAll);
  // The notice names "(standard input)" where a path would stand. The smallest sample, 9.5 genes,
  // gives a size of 9: the fraction is dropped, not rounded up.
  EXPECT_EQ(std::vector<std::string>{"(standard input): rarefaction size 9, the smallest population "
                                     "sample size (population \"plot4\", line 5, 9.5 genes)"},
            delimited.Notices);
  const InputTable native = ReadStandardInput(Fixture("plots.txt"));
  EXPECT_EQ(testing::CountsByPopulation(ReadTable(Fixture("plots.txt"), {})),
            testing::CountsByPopulation(native));
}

// A pipe is read once: a named pipe and /dev/stdin give the report of the
// file that is sent through them, native or delimited.
TEST(ReadTable, APipeGivesTheReportOfTheFile) {
  for (const char* fixture : {"plots.txt", "plots.csv", "three-by-three.txt"}) {
    TempDir dir;
    const std::string file = Fixture(fixture), fifo = dir.File("fifo");
    // The report of the plain file is the reference for both pipes, so the test stops here if it
    // cannot be made.
    ASSERT_EQ(0, RunBatch({file, dir.File("file.report")}).exitStatus);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // A read that opened the pipe again would wait for a writer for ever.
    const std::string limit = "timeout 60 ";
    // The writer must run in the background: opening a named pipe for writing blocks until a
    // reader opens it, and the reader is the batch run that follows in the same command line.
    const testing::BatchRun named =
        RunBatch({fifo, dir.File("named.report")}, "cat '" + file + "' >'" + fifo + "' & " + limit);
    // The exit status of a pipeline is that of its last command, so the status checked below
    // belongs to the batch run and not to cat.
    const testing::BatchRun standardInput =
        RunBatch({"/dev/stdin", dir.File("stdin.report")}, "cat '" + file + "' | " + limit);
    SCOPED_TRACE(fixture);
    EXPECT_EQ(0, named.exitStatus) << named.standardError;
    EXPECT_EQ(0, standardInput.exitStatus) << standardInput.standardError;
    EXPECT_EQ(ReadFile(dir.File("file.report")), ReadFile(dir.File("named.report")));
    EXPECT_EQ(ReadFile(dir.File("file.report")), ReadFile(dir.File("stdin.report")));
  }
}

// The report that the run command appends for a file read with options.
std::string ReportOf(const std::string& input, const ReadOptions& options,
                     std::vector<std::string>* notices = nullptr) {
  TempDir dir;
  RecordingInterface ui;
  // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(RunOutcome::Completed,
            RunCommand(ui).Run(testing::ReportRequest(input, dir.File("out.txt"), options)).outcome);
  // Lets through only the warning about plot4's fractional count. A run without warnings passes
  // too, so the same helper serves inputs that raise none.
  for (const std::string& warning : ui.warnings) {  // plot4's 0.5
    EXPECT_NE(std::string::npos, warning.find("\"0.5\" for population \"plot4\"")) << warning;
  }
  if (notices) *notices = ui.notices;
  // The text is read into the result before dir goes out of scope.
  return ReadFile(dir.File("out.txt"));
}

TEST(SameNumbers, GiveTheSameReportInEveryFormat) {
  const std::string native = ReportOf(Fixture("plots.txt"), {});
  // Without this, empty reports on both sides would count as equal in the comparisons below.
  ASSERT_NE("", native);
  std::vector<std::string> notices;
  EXPECT_EQ(native, ReportOf(Fixture("plots.csv"), {}, &notices));
  EXPECT_EQ(std::vector<std::string>{Fixture("plots.csv") +
                                     ": rarefaction size 9, the smallest population sample size "
                                     "(population \"plot4\", line 5, 9.5 genes)"},
            notices);
  ReadOptions transposed;
  transposed.transpose = true;
  EXPECT_EQ(native, ReportOf(Fixture("plots-transposed.tsv"), transposed));
  // And through vantrel-batch, which states the rarefaction size.
  TempDir dir;
  const testing::BatchRun run = RunBatch({Fixture("plots.csv"), dir.File("out.txt")});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(native, ReadFile(dir.File("out.txt")));
  // Position 0 means that standard error starts with the notice and that a warning comes straight
  // after it, which fixes the order of the two.
  EXPECT_EQ(0u, run.standardError.find("vantrel-batch: " + notices[0] + "\nvantrel-batch: warning: "));
}

// Positions are line:column, counted from 1 with quotes and commas included. In "plot2",3,NA the
// name takes columns 1 to 7, the 3 stands at 9 and NA at 11. A row that is too short is reported
// one column past its end: "plot1",1 has 9 characters, hence 2:10.
TEST(Batch, MalformedDelimitedTablesLeaveTheOutputAlone) {
  const std::string header = "\"\",\"Abarema.macradenia\",\"Ocotea.whitei\"\n";
  struct Case {
    std::string bytes;
    const char* message;  // after the file name
  } cases[] = {
      {header + "\"plot1\",1,2\n\"plot2\",3,NA\n",
       ":3:11: \"NA\" for population \"plot2\", allele \"Ocotea.whitei\" is not a count"},
      {header + "\"plot1\",1,-2\n", ":2:11: \"-2\" for population \"plot1\", allele \"Ocotea.whitei\" is not a count (it is negative)"},
      {header + "\"plot1\",1\n", ":2:10: population \"plot1\" has 1 value where the header names 2 alleles"},
      {header + "\"plot1\",1,2,3\n", ":2:13: \"3\" for population \"plot1\" is beyond the header's 2 alleles"},
      {header + "\"plot1\",1,2\n\"plot1\",1,2\n", ":3:1: population name \"plot1\" is given twice (first at 2:1)"},
      {header + "\"plot1\",1,2\n\"plot2\",\"\",2\n", ":3:9: \"\" for population \"plot2\", allele \"Abarema.macradenia\" is not a count (the cell is empty)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    WriteFile(dir.File("counts.csv"), c.bytes);
    testing::ExpectRefusedLeavingOutputsAlone(dir.File("counts.csv"), 5,
                                              "vantrel-batch: " + dir.File("counts.csv") + c.message + "\n");
  }
}

// Two populations are well formed but too few, since three are the minimum. The status is
// therefore 3 and not the 5 of a malformed table, and the message carries no file name or
// position.
TEST(Batch, TooFewDelimitedPopulationsFailAsANativeFileDoes) {
  TempDir dir;
  WriteFile(dir.File("counts.csv"), ",a,b\np1,1,2\np2,3,4\n");
  const testing::BatchRun run = RunBatch({dir.File("counts.csv"), dir.File("out.txt")});
  EXPECT_EQ(3, run.exitStatus);
  EXPECT_EQ("vantrel-batch: The number of populations must be bigger than 2.\n", run.standardError);
}

// One table of 4 plots by 3 species (n = 5, the smallest sample) as R and
// spreadsheets write it, each form with what vantrel-batch makes of it: the
// report of the native file (twin), a warning, or a refusal with its exit
// status. FILE in a message stands for the input, DIR/ for the test's folder.
TEST(TablesAsWritten, EachReadsAsMeantOrSaysWhatToDo) {
  // The rows sum to 6, 7, 5 and 7, so the header's 5 equals the size that a delimited table
  // without --n takes from its smallest sample. That is why the reports can be compared at all.
  const std::string native = "3 4 5\r\n3 1 2\r\n0 5 2\r\n2 2 1\r\n4 0 3\r\n";
  // The first row now sums to 5.5, which leaves 5 as the smallest sample and the header unchanged.
  const std::string fractional = "3 4 5\r\n2.5 1 2\r\n0 5 2\r\n2 2 1\r\n4 0 3\r\n";
  const std::string csv = "\"\",\"Ab.ma\",\"Oc.wh\",\"In.ed\"\n\"plot1\",3,1,2\n\"plot2\",0,5,2\n"
                          "\"plot3\",2,2,1\n\"plot4\",4,0,3\n";
  // Without row names the first column is taken for them. Its values 3, 0, 2 and 4 differ, so the
  // reading goes through with a warning; a repeated value would be refused as a duplicate name.
  const std::string noNames = "\"Ab.ma\",\"Oc.wh\",\"In.ed\"\n3,1,2\n0,5,2\n2,2,1\n4,0,3\n";
  const std::string longTable =
      "\"site\",\"species\",\"count\"\n\"plot1\",\"Ab.ma\",3\n\"plot2\",\"Ab.ma\",0\n\"plot3\",\"Ab.ma\",2\n"
      "\"plot4\",\"Ab.ma\",4\n\"plot1\",\"Oc.wh\",1\n\"plot2\",\"Oc.wh\",5\n\"plot3\",\"Oc.wh\",2\n"
      "\"plot4\",\"Oc.wh\",0\n\"plot1\",\"In.ed\",2\n\"plot2\",\"In.ed\",2\n\"plot3\",\"In.ed\",1\n"
      "\"plot4\",\"In.ed\",3\n";
  const std::string fewGenes = ": gene diversity needs two genes or more in every population; leave it "
                               "out of the table or pool it with another";
  // Expected only where it is true. With Vi.el present in one plot as a single gene, the turned
  // table would have a population of one gene, so that case leaves the hint out.
  const std::string turned = ". Read the other way round (--transpose), the table has every population "
                             "with two genes or more";
  const std::string notWhole = " is not a whole number: rarefaction and the bootstrap take counts of "
                               "genes, and read cover, percentages or densities as if they were";
  struct Case {
    const char* what;
    // The .xlsx bytes contain NULs and are built with an explicit length of 8; without it the
    // string would end at the first NUL.
    std::string bytes;
    std::vector<std::string> options;
    // A population with too few genes gives 4 with the reason inside "out of range (...)" when the
    // size comes from the table, but 6 with the bare reason when --n sets it.
    int exitStatus;
    std::string message;  // a line of standard error, after "vantrel-batch: "
    // Its rows must follow the order in which populations and alleles first appear. In the long
    // table without zeros that is plot1, plot3, plot4, plot2, and a missing pair becomes 0. Under
    // --long, p3 lists 154 before 152, yet its row is "1 5" because p1 already fixed 152 as the
    // first column.
    std::string twin = "";  // the native file of the same report, if any
    // Names of extra files the run must leave in the test's folder. A .tsv target brings a second
    // file with it, b.pooled.tsv for --curve and t.totals.tsv for --table. If this is set and twin
    // is empty, the run is given no report path.
    std::vector<std::string> written = {};
  } cases[] = {
      {"1: write.csv(x, row.names = FALSE)", noNames, {}, 0,
       "warning: FILE:1:1: the first column, headed \"Ab.ma\", is read as the population names, though "
       "it holds only numbers; give --names none if it holds counts, or --names first to keep this reading"},
      {"1: the same, --names none", noNames, {"--names", "none"}, 0, "", native},
      {"1: the same with a count twice in the first column", "\"Ab.ma\",\"Oc.wh\"\n3,1\n0,5\n3,2\n", {}, 5,
       "FILE:4:1: population name \"3\" is given twice (first at 2:1); the first column, headed "
       "\"Ab.ma\", is read as the population names: give --names none if it holds counts"},
      {"3: cover, not counts", "\"\",\"Ab.ma\",\"Oc.wh\",\"In.ed\"\n\"plot1\",2.5,1,2\n\"plot2\",0,5,2\n"
       "\"plot3\",2,2,1\n\"plot4\",4,0,3\n", {}, 0,
       "warning: FILE:2:9: \"2.5\" for population \"plot1\", allele \"Ab.ma\"" + notWhole, fractional},
      {"4: --curve twice writes both", csv, {"--curve", "DIR/a.json", "--curve", "DIR/b.tsv"}, 0, "", native,
       {"a.json", "b.tsv", "b.pooled.tsv"}},
      {"4: --n twice", csv, {"--n", "3", "--n", "4"}, 1, "option --n is given twice"},
      {"4: --seed twice", csv, {"--table", "DIR/t.json", "--bootstrap", "5", "--seed", "1", "--seed", "2"}, 1,
       "option --seed is given twice"},
      {"4: --n on a native file", native, {"--n", "4"}, 0,
       "FILE: rarefaction size 4 as asked, in place of the file's 5", "3 4 4\r\n3 1 2\r\n0 5 2\r\n2 2 1\r\n4 0 3\r\n"},
      {"5: write.table(x, sep = \"\\t\")", "\"Ab.ma\"\t\"Oc.wh\"\t\"In.ed\"\n\"plot1\"\t3\t1\t2\n\"plot2\"\t0\t5\t2\n"
       "\"plot3\"\t2\t2\t1\n\"plot4\"\t4\t0\t3\n", {}, 0, "", native},
      {"6: write.table(x)", "\"Ab.ma\" \"Oc.wh\" \"In.ed\"\n\"plot1\" 3 1 2\n\"plot2\" 0 5 2\n"
       "\"plot3\" 2 2 1\n\"plot4\" 4 0 3\n", {}, 0, "", native},
      {"6: aligned by hand, --sep \" \"", "site   Ab.ma Oc.wh In.ed\nplot1     3   1  2 \nplot2     0   5  2\n"
       "plot3     2   2  1\nplot4     4   0  3\n", {"--sep", " "}, 0, "", native},
      {"7: write.csv2(x)", "\"\";\"Ab.ma\";\"Oc.wh\";\"In.ed\"\n\"plot1\";2,5;1;2\n\"plot2\";0;5;2\n"
       "\"plot3\";2;2;1\n\"plot4\";4;0;3\n", {}, 0,
       "warning: FILE:2:9: \"2,5\" for population \"plot1\", allele \"Ab.ma\"" + notWhole, fractional},
      {"7: a thousands separator", "\"\";\"Ab.ma\";\"Oc.wh\"\n\"plot1\";2,5;1\n\"plot2\";1.000;5\n", {}, 5,
       "FILE:3:9: \"1.000\" for population \"plot2\", allele \"Ab.ma\" is not a count (the table's decimal "
       "mark is a comma, as at 2:9; a thousands separator is not read)"},
      {"8: a long table", longTable, {}, 0, "", native},
      {"8: a long table without its zeros, with R's row names",
       "\"\",\"site\",\"species\",\"count\"\n\"1\",\"plot1\",\"Ab.ma\",3\n\"3\",\"plot3\",\"Ab.ma\",2\n"
       "\"4\",\"plot4\",\"Ab.ma\",4\n\"5\",\"plot1\",\"Oc.wh\",1\n\"6\",\"plot2\",\"Oc.wh\",5\n"
       "\"7\",\"plot3\",\"Oc.wh\",2\n\"9\",\"plot1\",\"In.ed\",2\n\"10\",\"plot2\",\"In.ed\",2\n"
       "\"11\",\"plot3\",\"In.ed\",1\n\"12\",\"plot4\",\"In.ed\",3\n", {}, 0, "",
       "3 4 5\r\n3 1 2\r\n2 2 1\r\n4 0 3\r\n0 5 2\r\n"},  // populations as they first come
      {"8: --long, alleles named by numbers", "pop,allele,count\np1,152,3\np1,154,1\np2,152,2\np2,154,4\n"
       "p3,154,5\np3,152,1\n", {"--long"}, 0, "", "2 3 4\r\n3 1\r\n2 4\r\n1 5\r\n"},
      {"8: a pair twice", longTable + "\"plot2\",\"Oc.wh\",1\n", {}, 5,
       "FILE:14:1: population \"plot2\", allele \"Oc.wh\" is given twice (first on line 7)"},
      {"9: .xlsx", std::string("PK\x03\x04\x14\0\x06\0", 8), {}, 5,
       "'FILE' is a spreadsheet file (.xlsx, .xls or .ods), not a table of text; save the sheet as CSV and "
       "give that file"},
      {"9: .xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", {}, 5,
       "'FILE' is a spreadsheet file (.xlsx, .xls or .ods), not a table of text; save the sheet as CSV and "
       "give that file"},
      {"10: alleles in rows, no --transpose", "\tplot1\tplot2\tplot3\tplot4\nAb.ma\t3\t0\t2\t4\n"
       "Oc.wh\t1\t5\t2\t0\nVi.el\t0\t1\t0\t0\n", {}, 4,
       "out of range (FILE:4: population \"Vi.el\" holds 1 gene" + fewGenes + turned + ")"},
      {"11: one gene", csv + "\"plot5\",0,1,0\n", {}, 4,
       "out of range (FILE:6: population \"plot5\" holds 1 gene" + fewGenes + turned + ")"},
      {"11: one gene, n = 3", csv + "\"plot5\",0,1,0\n", {"--n", "3"}, 6,
       "FILE:6: population \"plot5\" holds 1 gene" + fewGenes + turned},
      {"11: no gene", csv + "\"plot5\",0,0,0\n", {}, 4,
       "out of range (FILE:6: population \"plot5\" holds no genes" + fewGenes + turned + ")"},
      {"11: no gene, n = 3, a species of one", "\"\",\"Ab.ma\",\"Oc.wh\",\"In.ed\",\"Vi.el\"\n\"plot1\",3,1,2,1\n"
       "\"plot2\",0,5,2,0\n\"plot3\",2,2,1,0\n\"plot4\",0,0,0,0\n", {"--n", "3"}, 6,
       "FILE:5: population \"plot4\" holds no genes" + fewGenes},
      {"13: a table file and no report", csv, {"--table", "DIR/t.tsv"}, 0, "", "", {"t.tsv", "t.totals.tsv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The name has no extension, so the format can only be found from the bytes.
    const std::string input = dir.File("in"), report = dir.File("report.txt");
    WriteFile(input, c.bytes);
    std::vector<std::string> arguments;
    for (const std::string& option : c.options) {
      // Cuts the four characters of "DIR/" and puts the rest in this case's own folder.
      arguments.push_back(option.starts_with("DIR/") ? dir.File(option.substr(4)) : option);
    }
    arguments.push_back(input);
    // Having files to write is not enough to go without a report: the double --curve case also has
    // a twin and needs its report for the comparison.
    if (!c.written.empty() && c.twin.empty()) {
      EXPECT_EQ(c.exitStatus, RunBatch(arguments).exitStatus);
    } else {
      arguments.push_back(report);
      const testing::BatchRun run = RunBatch(arguments);
      EXPECT_EQ(c.exitStatus, run.exitStatus) << run.standardError;
      std::string message = c.message;
      // Puts the real path in for FILE, wherever it occurs, since the folder is known only at run
      // time.
      for (std::size_t at; (at = message.find("FILE")) != std::string::npos;) message.replace(at, 4, input);
      if (!message.empty()) {
        // The message may stand anywhere in standard error, among other notices, but the newline
        // makes it match to the end of its line. An empty message leaves standard error unchecked.
        EXPECT_NE(std::string::npos, run.standardError.find("vantrel-batch: " + message + "\n")) << run.standardError;
      }
      // Holds both ways: success must leave a report, and a refusal must not create one.
      EXPECT_EQ(c.exitStatus == 0, std::filesystem::exists(report));
      if (!c.twin.empty()) {
        WriteFile(dir.File("twin.txt"), c.twin);
        // The twin runs without the case's options, so an option's effect must be written into it,
        // as with the header "3 4 4" for --n 4.
        ASSERT_EQ(0, RunBatch({dir.File("twin.txt"), dir.File("twin.report")}).exitStatus);
        EXPECT_EQ(ReadFile(dir.File("twin.report")), ReadFile(report));
      }
    }
    for (const std::string& file : c.written) EXPECT_TRUE(std::filesystem::exists(dir.File(file))) << file;
  }
}

}  // namespace
}  // namespace vantrel
