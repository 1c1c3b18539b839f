// Robustness: damaged and hostile input files run through vantrel-batch, and
// faults injected into the output file through the run command and
// vantrel-batch. Every failure is shown with its message and leaves the
// output file byte for byte as it was; a run that succeeds appends exactly
// one whole report.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>

#include "TestSupport.h"
#include "run/RunCommand.h"

namespace vantrel {
namespace {

using testing::BatchRun;
using testing::Fixture;
using testing::ReadFile;
using testing::RecordingInterface;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kTitle = "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r\r\n";
const std::string kExample = "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n";
const std::string kEarlierText = "an earlier report\r\n";

// The report that a run of these input bytes appends to a new file.
std::string ReportOf(const std::string& input) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), input);
  const BatchRun run = RunBatch({dir.File("input.txt"), dir.File("report.txt")});
  EXPECT_EQ(0, run.exitStatus) << run.standardError;
  return ReadFile(dir.File("report.txt"));
}

// Runs vantrel-batch with a limit on the size of the files it writes, so that
// a write beyond the limit fails as on a full disk (EFBIG; the signal that
// would otherwise end the process is ignored).
BatchRun RunBatchWithFileLimit(const std::string& input, const std::string& output,
                               rlim_t limit) {
  TempDir streams;
  const std::string errors = streams.File("err");
  const pid_t child = ::fork();
  if (child == 0) {
    const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nullFd = ::open("/dev/null", O_WRONLY);
    if (errorFd < 0 || nullFd < 0 || ::dup2(errorFd, 2) < 0 || ::dup2(nullFd, 1) < 0) ::_exit(126);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileLimit{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileLimit) != 0) ::_exit(126);
    ::execl(VANTREL_BATCH, VANTREL_BATCH, input.c_str(), output.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(errors)};
}

// --- Hostile input files -----------------------------------------------------

struct BadInput {
  const char* name;
  std::string bytes;
  int exitStatus;
  std::string message;  // standard error, where {input} stands for the input file's path
  bool messageIsPrefix = false;  // the rest names this machine's memory
};

std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

// The bytes of a literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

const std::string kMemoryMessage = "vantrel-batch: Out of memory: ";
const std::string kNotBiggerThan2 = "vantrel-batch: The number of populations must be bigger than 2.\n";

const BadInput kBadInputs[] = {
    // Sizes near the 32-bit limits, and negative sizes in hexadecimal.
    {"alleles 2^31-1, decimal", "2147483647 3 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "2147483647 alleles by 3 populations need about",
     true},
    {"alleles 2^31-1, hexadecimal", "$7FFFFFFF 3 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "2147483647 alleles by 3 populations need about",
     true},
    {"populations 2^31-1", "3 0x7FFFFFFF 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "3 alleles by 2147483647 populations need about",
     true},
    {"alleles -2^31 in hexadecimal", "$80000000 3 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "a table of -2147483648 alleles cannot be allocated\n"},
    {"alleles -2 in hexadecimal", "xFFFFFFFE 3 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "a table of -2 alleles cannot be allocated\n"},
    {"alleles -1 in hexadecimal: no counts", "$FFFFFFFF 3 2\r\n1 2 3\r\n", 4,
     "vantrel-batch: out of range (Tot)\n"},
    {"populations -3 in hexadecimal", "3 $FFFFFFFD 2\r\n1 2 3\r\n", 3, kNotBiggerThan2},
    {"populations -2^31 in hexadecimal", "3 0X80000000 2\r\n1 2 3\r\n", 3, kNotBiggerThan2},
    {"rarefaction size 2^31-1", "3 3 $7FFFFFFF\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n", 0,
     "vantrel-batch: warning: {input}:2: population 1 holds 4 genes, fewer than the rarefaction "
     "size 2147483647: no sample of 2147483647 genes can be drawn from it, so every allele of the "
     "table counts as present and its Pb is 3, the number of alleles in the whole table (the "
     "report prints that less 1), not a rarefied richness; so do 2 more populations: 2 (line 3), "
     "3 (line 4)\n"},
    {"rarefaction size -2^31 in hexadecimal", "3 3 $80000000\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n", 4,
     "vantrel-batch: out of range (Pbt)\n"},
    {"a hexadecimal size beyond 32 bits", "$100000000 3 2\r\n", 5,
     "vantrel-batch: Invalid numeric input: '$100000000' is not an integer within 32 bits\n"},
    {"a decimal size of 2^31", "2147483648 3 2\r\n", 5,
     "vantrel-batch: Invalid numeric input: '2147483648' is not an integer within 32 bits\n"},
    // A header asking for far more memory than the machine has.
    {"a table of 10^10 cells", "100000 100000 2\r\n1 2 3\r\n", 8,
     kMemoryMessage + "100000 alleles by 100000 populations need about",
     true},
    {"a million alleles and one line of counts", "1000000 3 2\r\n1 2 3\r\n", 6,
     "vantrel-batch: Invalid floating point operation\n"},
    // Extreme counts and totals.
    {"a count of 1e308", "2 3 2\r\n1e308 1\r\n1 1\r\n1 1\r\n", 9,
     "vantrel-batch: Integer overflow: Tot is beyond the 32-bit range\n"},
    {"two counts of 1e308 in one population", "2 3 2\r\n1e308 1e308\r\n1 1\r\n1 1\r\n", 6,
     "vantrel-batch: Floating point overflow\n"},
    {"a count beyond the range of a real", "2 3 2\r\n1e309 1\r\n1 1\r\n1 1\r\n", 6,
     "vantrel-batch: Floating point overflow\n"},
    {"a count of 1e-320", "3 3 2\r\n2 1e-320 1\r\n0 3 1\r\n1 1 0\r\n", 0, ""},
    {"a population of 1 + 1e-320 genes", "2 3 2\r\n1e-320 1\r\n2 3\r\n4 1\r\n", 6,
     "vantrel-batch: Floating point division by zero\n"},
    {"counts whose total overflows", "2 3 2\r\n2147483647 1\r\n1 1\r\n1 1\r\n", 9,
     "vantrel-batch: Integer overflow: Tot is beyond the 32-bit range\n"},
    {"counts whose allele total overflows", "2 3 2\r\n2147483647 -5\r\n1 1\r\n1 1\r\n", 9,
     "vantrel-batch: Integer overflow: AlleleTotal is beyond the 32-bit range\n"},
    // Tokens of thousands of bytes: cut after 32 (header) or 64 (count) bytes.
    {"a header value of 5000 digits", Repeated('1', 5000) + " 3 2\r\n", 5,
     "vantrel-batch: Invalid numeric input: '" + Repeated('1', 32) +
         "' is not an integer within 32 bits\n"},
    {"a count of 5000 letters", "3 3 2\r\n" + Repeated('a', 5000) + " 1 1\r\n0 3 1\r\n1 1 0\r\n", 5,
     "vantrel-batch: Invalid numeric input: '" + Repeated('a', 64) + "' is not a number\n"},
    {"a count of 5000 digits", "3 3 2\r\n" + Repeated('1', 5000) + " 1 1\r\n0 3 1\r\n1 1 0\r\n", 9,
     "vantrel-batch: warning: {input}:2: more numbers on the line than the header's 3 alleles: \"" +
         Repeated('1', 20) + "... 1 1\" after the counts of population 1 are ignored (a population "
         "name written in front of the counts would be read as a count)\n"
         "vantrel-batch: Integer overflow: Tot is beyond the 32-bit range\n"},
    {"a count with 5000 zeros after the point",
     "3 3 2\r\n2." + Repeated('0', 5000) + " 1 1\r\n0 3 1\r\n1 1 0\r\n", 0,
     "vantrel-batch: warning: {input}:2: more numbers on the line than the header's 3 alleles: \"" +
         Repeated('0', 20) + "... 1 1\" after the counts of population 1 are ignored (a population "
         "name written in front of the counts would be read as a count)\n"},
    // Bytes that are not text.
    {"NUL bytes between values", Bytes("3 3 2\r\n2\0" "1\0" "1\r\n0 3 1\r\n1 1 0\r\n"), 0,
     ""},
    {"a byte-order mark", "\xEF\xBB\xBF" + kExample, 5,
     "vantrel-batch: Invalid numeric input: '\\xEF\\xBB\\xBF3' is not an integer\n"},
    {"UTF-16 text", Bytes("\xFF\xFE" "3\0 \0" "3\0"), 5,
     "vantrel-batch: {input}:1:1: the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\")\n"},
    {"binary garbage", Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"), 5,
     "vantrel-batch: {input}:1:1: the header row holds no comma, tab or semicolon between names\n"},
    {"high bytes only", "\x7F\x80\xFF\xC3\xA9", 5,
     "vantrel-batch: {input}:1:1: the header row holds no comma, tab or semicolon between names\n"},
    {"an empty file", "", 3, kNotBiggerThan2},
    {"a Ctrl-Z before everything", "\x1A" + kExample, 3, kNotBiggerThan2},
};

void PrintTo(const BadInput& bad, std::ostream* out) { *out << bad.name; }

class HostileInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(HostileInput, GivesItsMessageAndLeavesTheOutputAsItWas) {
  const BadInput& bad = GetParam();
  TempDir dir;
  WriteFile(dir.File("input.txt"), bad.bytes);
  WriteFile(dir.File("report.txt"), kEarlierText);
  const BatchRun run = RunBatch({dir.File("input.txt"), dir.File("report.txt")});
  EXPECT_EQ(bad.exitStatus, run.exitStatus);
  std::string message = bad.message;
  for (std::size_t at; (at = message.find("{input}")) != std::string::npos;) {
    message.replace(at, std::string("{input}").size(), dir.File("input.txt"));
  }
  if (bad.messageIsPrefix) {
    EXPECT_EQ(bad.message, run.standardError.substr(0, bad.message.size()));
    EXPECT_EQ(" MiB\n", run.standardError.substr(run.standardError.size() - 5));
  } else {
    EXPECT_EQ(message, run.standardError);
  }
  const std::string output = ReadFile(dir.File("report.txt"));
  if (bad.exitStatus == 0) {
    EXPECT_EQ("Analysis Complete\n", run.standardOutput);
    EXPECT_EQ(kEarlierText + ReportOf(bad.bytes), output);
    EXPECT_EQ(kTitle, output.substr(kEarlierText.size(), std::string(kTitle).size()));
  } else {
    // Only a failed range check adds a status line.
    EXPECT_EQ(bad.exitStatus == 4 ? "PROBLEME\n" : "", run.standardOutput);
    EXPECT_EQ(kEarlierText, output);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                           std::string name;
                           for (char c : std::string(param.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(HostileInput, AFolderAsInputIsAMissingFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  WriteFile(dir.File("report.txt"), kEarlierText);
  const BatchRun run = RunBatch({dir.File("folder"), dir.File("report.txt")});
  EXPECT_EQ(2, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Input File do not exist.\n", run.standardError);
  EXPECT_EQ(kEarlierText, ReadFile(dir.File("report.txt")));
}

TEST(HostileInput, AFileThatVanishesAfterItWasChosen) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  WriteFile(dir.File("report.txt"), kEarlierText);
  RecordingInterface ui;
  ui.status = {"kept"};
  RunCommand command(ui);
  command.InputFileName = dir.File("input.txt");
  command.OutputFileName = dir.File("report.txt");
  std::filesystem::remove(dir.File("input.txt"));
  EXPECT_EQ(RunOutcome::InputNotFound, command.BitBtnAnalyseClick().outcome);
  EXPECT_EQ(std::vector<std::string>{"Input File do not exist."}, ui.errorBoxes);
  EXPECT_EQ(std::vector<std::string>{"kept"}, ui.status);
  EXPECT_EQ(kEarlierText, ReadFile(dir.File("report.txt")));
}

// Rarefaction to a billion genes, where every step of the billion-factor
// product left keeps its value: the probability that an allele is absent has
// reached zero (zero-tail), or the allele is absent from a large sample, so
// every factor is exactly 1 (factor-one). Both runs complete at once, with
// the report that the full product gives.
TEST(HostileInput, RarefactionToABillionGenesEndsOnceNoStepChangesTheProduct) {
  for (const char* name : {"rarefaction-zero-tail", "rarefaction-factor-one"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.File("report.txt"), kEarlierText);
    const std::string fixture = Fixture("robustness/") + name;
    const BatchRun run = RunBatch({fixture + ".txt", dir.File("report.txt")});
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    EXPECT_EQ(kEarlierText + ReadFile(fixture + ".report"), ReadFile(dir.File("report.txt")));
  }
}

// --- Faults of the output file ---------------------------------------------------

// Runs the example through the run command to the given output path and
// checks that it ends with this input/output failure and nothing else.
void ExpectOutputFailure(const std::string& outputPath, const std::string& message) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  RecordingInterface ui;
  RunCommand command(ui);
  command.InputFileName = dir.File("input.txt");
  command.OutputFileName = outputPath;
  const RunResult result = command.BitBtnAnalyseClick();
  EXPECT_EQ(RunOutcome::InputOutput, result.outcome);
  EXPECT_EQ(std::vector<std::string>{message}, ui.failureReports);
  EXPECT_TRUE(ui.status.empty());
  EXPECT_TRUE(ui.errorBoxes.empty() && ui.plainBoxes.empty() && !ui.terminateRequested);
}

TEST(OutputFault, DiskFull) {
  ExpectOutputFailure("/dev/full", "Cannot write the output file '/dev/full': No space left on device");
}

TEST(OutputFault, FolderRemovedAfterTheFilesWereChosen) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("chosen"));
  const std::string output = dir.File("chosen") + "/report.txt";
  std::filesystem::remove(dir.File("chosen"));
  ExpectOutputFailure(output,
                      "Cannot open the output file '" + output + "': No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.File("chosen")));
}

TEST(OutputFault, FileThatCannotBeCreatedUnderARegularFile) {
  TempDir dir;
  WriteFile(dir.File("plain.txt"), kEarlierText);
  const std::string output = dir.File("plain.txt") + "/report.txt";
  ExpectOutputFailure(output, "Cannot open the output file '" + output + "': Not a directory");
  EXPECT_EQ(kEarlierText, ReadFile(dir.File("plain.txt")));
}

TEST(OutputFault, AFolderAsOutput) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  ExpectOutputFailure(dir.File("folder"),
                      "Cannot open the output file '" + dir.File("folder") + "': Is a directory");
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
}

TEST(OutputFault, ReadOnlyFile) {
  TempDir dir;
  const std::string output = dir.File("report.txt");
  WriteFile(output, kEarlierText);
  std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  if (::access(output.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this process may write to read-only files (it runs as root)";
  }
  ExpectOutputFailure(output, "Cannot open the output file '" + output + "': Permission denied");
  EXPECT_EQ(kEarlierText, ReadFile(output));
}

// The disk fills while the report is being appended to an existing file: the
// file is put back as it was, also where the report had replaced the text
// after an end-of-text mark.
TEST(OutputFault, DiskFillsWhileAppending) {
  const struct {
    const char* name;
    std::string earlier;
  } cases[] = {
      {"plain text", Repeated('x', 1000) + "\r\n"},
      {"an end-of-text mark near the end", Repeated('x', 1000) + "\x1A" "after the mark\x1A\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("input.txt"), kExample);
    WriteFile(dir.File("report.txt"), c.earlier);
    const BatchRun run =
        RunBatchWithFileLimit(dir.File("input.txt"), dir.File("report.txt"), c.earlier.size() + 100);
    EXPECT_EQ(7, run.exitStatus);
    EXPECT_EQ("vantrel-batch: Cannot write the output file '" + dir.File("report.txt") +
                  "': File too large\n",
              run.standardError);
    EXPECT_EQ(c.earlier, ReadFile(dir.File("report.txt")));
  }
}

TEST(OutputFault, DiskFillsWhileCreatingTheFile) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  const BatchRun run = RunBatchWithFileLimit(dir.File("input.txt"), dir.File("report.txt"), 100);
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot write the output file '" + dir.File("report.txt") +
                "': File too large\n",
            run.standardError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("report.txt")));
}

TEST(OutputFault, TheOutputFileIsTheInputFile) {
  TempDir dir;
  const std::string file = dir.File("data.txt");
  WriteFile(file, kExample);
  const BatchRun run = RunBatch({file, file});
  EXPECT_EQ(0, run.exitStatus) << run.standardError;
  EXPECT_EQ(kExample + ReportOf(kExample), ReadFile(file));
  // A second run reads the same data, since the report follows the last
  // population's line, and appends a second whole report.
  EXPECT_EQ(0, RunBatch({file, file}).exitStatus);
  EXPECT_EQ(kExample + ReportOf(kExample) + ReportOf(kExample), ReadFile(file));
}

TEST(OutputFault, TheOutputFileIsTheInputFileAndTheRunFails) {
  TempDir dir;
  const std::string file = dir.File("data.txt");
  const std::string allZero = "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n";
  WriteFile(file, allZero);
  const BatchRun run = RunBatch({file, file});
  EXPECT_EQ(4, run.exitStatus);
  EXPECT_EQ("vantrel-batch: out of range (Tot)\n", run.standardError);
  EXPECT_EQ(allZero, ReadFile(file));
}

}  // namespace
}  // namespace vantrel
