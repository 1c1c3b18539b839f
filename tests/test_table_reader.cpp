// The one read of a table file: the format rule, forcing a format, standard
// input, the same report from the same numbers in every format, and the
// malformed delimited tables as vantrel-batch reports them.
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

const std::string kBom = "\xEF\xBB\xBF";

TEST(FormatRule, NativeHeadersAreNative) {
  using namespace std::string_literals;
  for (const std::string& start :
       {""s, "3 3 2"s, "3\t3\t2"s, "+3 3 2"s, "-1 3 2"s, "$7FFFFFFF 3 2"s, "x3 3 2"s, "X3"s,
        "0X2 3 2"s, ".5"s, " 3 3 2"s, "\r\n3"s, "\n3"s, "\x01" "3"s, "\x1A"s, "\0"s,
        kBom + "3 3 2", kBom, "0000000000000000000000000000000002 3 1"s}) {
    EXPECT_EQ(TableFormat::Native, DetectFormat(start)) << start;
  }
}

TEST(FormatRule, TablesFromRAndSpreadsheetsAreDelimited) {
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
      const bool csv = entry.path().extension() == ".csv";
      EXPECT_EQ(csv ? TableFormat::Delimited : TableFormat::Native, DetectFormat(ReadFile(entry.path().string())));
      ++files;
    }
  }
  EXPECT_GT(files, 40);
}

TEST(ReadTable, FollowsTheRuleUnlessAFormatIsForced) {
  TempDir dir;
  const std::string native = dir.File("native.txt"), csv = dir.File("table.csv");
  WriteFile(native, "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n");
  WriteFile(csv, ",a,b\np1,1,2\np2,3,4\np3,5,6\n");
  EXPECT_EQ(3, ReadTable(native, {}).NbAll);
  EXPECT_EQ(2, ReadTable(csv, {}).NbAll);
  ReadOptions delimited;
  delimited.format = TableFormat::Delimited;
  EXPECT_THROW_MSG(ReadTable(native, delimited), EMalformedInput,
                   native + ":1:1: the header row holds no comma, tab or semicolon between names");
  ReadOptions forcedNative;
  forcedNative.format = TableFormat::Native;
  EXPECT_THROW_MSG(ReadTable(csv, forcedNative), EMalformedInput,
                   csv + ":1:1: Invalid numeric input: \",a,b\" is not an integer");
  for (const ReadOptions& options : {ReadOptions{}, delimited, forcedNative}) {
    EXPECT_THROW_MSG(ReadTable(dir.File("missing.csv"), options), EFichierEntreeEronne, "");
    EXPECT_THROW_MSG(ReadTable(dir.File(""), options), EFichierEntreeEronne, "");
  }
}

// Reads "-" with the file at path as standard input.
InputTable ReadStandardInput(const std::string& path) {
  FileDescriptor saved(::dup(STDIN_FILENO));
  FileDescriptor file(::open(path.c_str(), O_RDONLY));
  ::dup2(file.Get(), STDIN_FILENO);
  struct Restore {
    int fd;
    ~Restore() { ::dup2(fd, STDIN_FILENO); }
  } restore{saved.Get()};
  return ReadTable("-", {});
}

TEST(ReadTable, StandardInputIsReadWhole) {
  const InputTable delimited = ReadStandardInput(Fixture("plots.csv"));
  EXPECT_EQ(6, delimited.NbAll);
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
    ASSERT_EQ(0, RunBatch({file, dir.File("file.report")}).exitStatus);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // A read that opened the pipe again would wait for a writer for ever.
    const std::string limit = "timeout 60 ";
    const testing::BatchRun named =
        RunBatch({fifo, dir.File("named.report")}, "cat '" + file + "' >'" + fifo + "' & " + limit);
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
  EXPECT_EQ(RunOutcome::Completed,
            RunCommand(ui).Run(testing::ReportRequest(input, dir.File("out.txt"), options)).outcome);
  EXPECT_TRUE(ui.warnings.empty());
  if (notices) *notices = ui.notices;
  return ReadFile(dir.File("out.txt"));
}

TEST(SameNumbers, GiveTheSameReportInEveryFormat) {
  const std::string native = ReportOf(Fixture("plots.txt"), {});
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
  EXPECT_EQ("vantrel-batch: " + notices[0] + "\n", run.standardError);
}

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

TEST(Batch, TooFewDelimitedPopulationsFailAsANativeFileDoes) {
  TempDir dir;
  WriteFile(dir.File("counts.csv"), ",a,b\np1,1,2\np2,3,4\n");
  const testing::BatchRun run = RunBatch({dir.File("counts.csv"), dir.File("out.txt")});
  EXPECT_EQ(3, run.exitStatus);
  EXPECT_EQ("vantrel-batch: The number of populations must be bigger than 2.\n", run.standardError);
}

}  // namespace
}  // namespace vantrel
