// vantrel-batch from the outside: exit statuses, messages, and the output
// file left as it was on every failure.
#include <chrono>

#include "TestSupport.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

TEST(Batch, ExitStatusAndMessagePerOutcome) {
  struct Case {
    const char* name;
    const char* input;  // nullptr: no such file
    int exitStatus;
    const char* message;  // what standard error holds
  } cases[] = {
      {"input missing", nullptr, 2, "vantrel-batch: Input File do not exist.\n"},
      {"two populations", "3 2 2\r\n1 1 1\r\n1 1 1\r\n", 3,
       "vantrel-batch: The number of populations must be bigger than 2.\n"},
      {"all zero", "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n", 4, "vantrel-batch: out of range (Tot)\n"},
      {"single allele", "2 3 2\r\n1 0\r\n2 0\r\n3 0\r\n", 4, "vantrel-batch: out of range (Pbt)\n"},
      {"malformed", "3 3 2\r\n1 1,5 1\r\n", 5,
       "vantrel-batch: Invalid numeric input: '1,5' is not a number\n"},
      {"empty population", "3 3 2\r\n0 0 0\r\n2 1 1\r\n1 1 2\r\n", 6,
       "vantrel-batch: Invalid floating point operation\n"},
      {"single gene", "2 3 2\r\n1 0\r\n2 1\r\n3 3\r\n", 6,
       "vantrel-batch: Floating point division by zero\n"},
      {"totals beyond 32 bits", "2 3 2\r\n2e9 1\r\n2e9 1\r\n1 1\r\n", 9,
       "vantrel-batch: Integer overflow: Tot is beyond the 32-bit range\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.input) WriteFile(dir.File("in.txt"), c.input);
    WriteFile(dir.File("out.txt"), "kept\x1A tail");
    const testing::BatchRun run = RunBatch({dir.File("in.txt"), dir.File("out.txt")});
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    EXPECT_EQ(c.message, run.standardError);
    EXPECT_EQ("kept\x1A tail", ReadFile(dir.File("out.txt")));
    // A new output file is not created either.
    RunBatch({dir.File("in.txt"), dir.File("new.txt")});
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
  }
}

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
  EXPECT_EQ(0u, help.standardOutput.find("Usage: vantrel-batch INPUT OUTPUT"));
  const testing::BatchRun version = RunBatch({"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ("vantrel-batch 1.02\n", version.standardOutput);
}

TEST(Batch, OutputThatCannotBeWritten) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n");
  const testing::BatchRun full = RunBatch({dir.File("in.txt"), "/dev/full"});
  EXPECT_EQ(7, full.exitStatus);
  EXPECT_EQ("", full.standardOutput);
  EXPECT_NE(std::string::npos, full.standardError.find("No space left on device"));
  const testing::BatchRun noFolder = RunBatch({dir.File("in.txt"), dir.File("no/out.txt")});
  EXPECT_EQ(7, noFolder.exitStatus);
}

TEST(Batch, RefusesAHugeHeaderAtOnce) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "100000 100000 10\r\n1 2 3\r\n");
  const testing::BatchRun run = RunBatch({dir.File("in.txt"), dir.File("out.txt")});
  EXPECT_EQ(8, run.exitStatus);
  EXPECT_EQ(0u, run.standardError.find("vantrel-batch: Out of memory: 100000 alleles by 100000 populations"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
}

}  // namespace
}  // namespace vantrel
