// Warnings: the warning of populations smaller than the rarefaction size,
// and every warning as vantrel-batch shows it, with the report unchanged.
#include "analysis/ResultWarnings.h"

#include "TestSupport.h"
#include "input/InputFile.h"
#include "report/Report.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

// Two tests call ResultWarnings directly on a table and its analysis and compare the wording; the
// last runs vantrel-batch on files with an oddity and looks for the warnings on standard error.
// There each report is also compared with one made without the oddity, or without the command.
// Population names and lines are indexed from 1, so slot 0 of those vectors is a filler.
TEST(ResultWarnings, NameThePopulationsSmallerThanTheRarefactionSize) {
  InputTable table = testing::TableData({{2, 0, 1, 4}, {1, 3, 1, 4}, {1, 1, 0, 4}}, 3);
  table.PopulationLines = {0, 2, 3, 4, 5};
  const Results results = RunAnalysis(table);
  EXPECT_EQ(3.0, results.Pb[3]);  // every allele counts as present
  EXPECT_EQ(std::vector<std::string>{
                "in.txt:4: population 3 holds 2 genes, fewer than the rarefaction size 3: no "
                "sample of 3 genes can be drawn from it, so every allele of the table counts as "
                "present and its Pb is 3, the number of alleles in the whole table (the report "
                "prints that less 1), not a rarefied richness"},
            ResultWarnings(table, results, "in.txt"));
  // Population 3 holds exactly 2 genes, so a size equal to the sample draws no warning; the
  // analysis is run again because its results depend on the size.
  table.RarefactionSize = 2;
  EXPECT_TRUE(ResultWarnings(table, RunAnalysis(table), "in.txt").empty());
}

// Populations a to g hold 1 + 1 = 2 genes and h holds 18, so seven are below 3. They share one
// warning: a is described in full, b to f are listed, and g is left to the dots.
TEST(ResultWarnings, NameUpToFiveMorePopulations) {
  InputTable table = testing::TableData({{1, 1, 1, 1, 1, 1, 1, 9}, {1, 1, 1, 1, 1, 1, 1, 9}}, 3);
  table.PopulationNames = {"", "a", "b", "c", "d", "e", "f", "g", "h"};
  table.PopulationLines = {0, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<std::string> warnings = ResultWarnings(table, RunAnalysis(table), "t.csv");
  // ASSERT stops the test here, since warnings[0] below would be out of range on an empty list.
  ASSERT_EQ(1u, warnings.size());
  // Position 0 means the warning starts with this text; a named population is quoted instead of
  // numbered.
  EXPECT_EQ(0u, warnings[0].find("t.csv:2: population \"a\" holds 2 genes"));
  EXPECT_NE(std::string::npos,
            warnings[0].find("; so do 6 more populations: \"b\" (line 3), \"c\" (line 4), \"d\" "
                             "(line 5), \"e\" (line 6), \"f\" (line 7), ..."));
}

// Each warning as vantrel-batch gives it, and the report compared with the
// report of the same numbers without the oddity (or read and written
// directly, without the run command).
TEST(Batch, WarningsGoToStandardErrorAndLeaveTheReport) {
  // Each warning starts with its place, a line or a line and character: in the last case 1:4 is
  // the b in the header ",a,b,c,d". That input states no rarefaction size, so its plain twin
  // spells out the 2 that the run has to arrive at.
  struct Case {
    const char* name;
    std::string input;
    std::string plain;  // the same numbers without the oddity; empty: the same file
    std::vector<std::string> warnings;  // after "IN:"
  } cases[] = {
      {"numbers beyond a population's line", "3 3 2\r\n1 2 1 1\r\n2 0 3 1\r\n3 1 1 0\r\n",
       "3 3 2\r\n1 2 1\r\n2 0 3\r\n3 1 1\r\n",
       {"2: more numbers on the line than the header's 3 alleles: \"1\" after the counts of "
        "population 1 is ignored (a population name written in front of the counts would be "
        "read as a count); 2 more lines hold extra numbers too"}},
      {"lines beyond the header's populations", "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n1 1 1\r\n",
       "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n",
       {"5: 1 line of numbers after the header's 3 populations is ignored"}},
      {"a rarefaction size above a sample", "3 3 4\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n", "",
       {"4: population 3 holds 2 genes, fewer than the rarefaction size 4: no sample of 4 genes "
        "can be drawn from it, so every allele of the table counts as present and its Pb is 3, "
        "the number of alleles in the whole table (the report prints that less 1), not a "
        "rarefied richness"}},
      {"a column of zeros", ",a,b,c,d\np1,2,0,1,1\np2,0,0,3,1\np3,1,0,1,0\n",
       "4 3 2\r\n2 0 1 1\r\n0 0 3 1\r\n1 0 1 0\r\n",
       {"1:4: allele \"b\" has no counts: its column is all zeros"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case keeps a report of an earlier case from being compared by
    // mistake.
    TempDir dir;
    const std::string in = dir.File("in.txt");
    WriteFile(in, c.input);
    const testing::BatchRun run = RunBatch({in, dir.File("out.txt")});
    // Warnings do not make the run fail.
    EXPECT_EQ(0, run.exitStatus);
    std::string expected;
    for (const std::string& warning : c.warnings) {
      expected += "vantrel-batch: warning: " + in + ":" + warning + "\n";
    }
    // The warnings must appear together and in order, but other text may stand around them.
    EXPECT_NE(std::string::npos, run.standardError.find(expected)) << run.standardError;
    // A size above a sample cannot be removed without changing the numbers, so this report is made
    // by calling the reader, the analysis and the writer directly.
    if (c.plain.empty()) {
      WriteReport(RunAnalysis(ReadInputFile(in)), dir.File("plain.txt"));
    } else {
      WriteFile(dir.File("plain.in"), c.plain);
      const testing::BatchRun plain = RunBatch({dir.File("plain.in"), dir.File("plain.txt")});
      // If the plain file drew a warning too, equal reports would not show that the oddity has no
      // effect.
      EXPECT_EQ(std::string::npos, plain.standardError.find("warning"));
    }
    EXPECT_EQ(ReadFile(dir.File("plain.txt")), ReadFile(dir.File("out.txt")));
  }
}

}  // namespace
}  // namespace vantrel
