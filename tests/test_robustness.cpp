// Robustness: damaged and hostile input files run through vantrel-batch, and
// faults injected into the output file through the run command and
// vantrel-batch. Every failure is shown with its message and leaves the
// output file byte for byte as it was; a run that succeeds appends exactly
// one whole report.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "analysis/AnalysisData.h"
#include "base/FileDescriptor.h"
#include "input/InputFile.h"
#include "report/AppendFile.h"
#include "report/Report.h"
#include "run/RunCommand.h"

namespace vantrel {
namespace {

using testing::BatchRun;
using testing::Fixture;
using testing::ReadFile;
using testing::RecordingInterface;
using testing::ReportRequest;
using testing::RunBatch;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kTitle = "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r\r\n";
const std::string& kExample = testing::kThreeByThreeText;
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

// Lets any user into the test's folder (it is made for its owner alone).
void OpenToEveryone(const TempDir& dir) {
  std::filesystem::permissions(dir.File(""), std::filesystem::perms::all);
}

std::uint64_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

BatchRun RunBatchAsNonRoot(const std::vector<std::string>& arguments) {
  return RunBatch(arguments, testing::AsNonRoot());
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
     "vantrel-batch: {input}:1:1: Invalid numeric input: \"$100000000\" is not an integer within 32 "
     "bits\n"},
    {"a decimal size of 2^31", "2147483648 3 2\r\n", 5,
     "vantrel-batch: {input}:1:1: Invalid numeric input: \"2147483648\" is not an integer within 32 "
     "bits\n"},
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
     "vantrel-batch: {input}:1:1: Invalid numeric input: \"" + Repeated('1', 32) +
         "\" is not an integer within 32 bits\n"},
    {"a count of 5000 letters", "3 3 2\r\n" + Repeated('a', 5000) + " 1 1\r\n0 3 1\r\n1 1 0\r\n", 5,
     "vantrel-batch: {input}:2:1: Invalid numeric input: \"" + Repeated('a', 60) +
         "...\" is not a number\n"},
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
     "vantrel-batch: {input}:1:1: Invalid numeric input: \"\\u{FEFF}3\" is not an integer\n"},
    {"UTF-16 text", Bytes("\xFF\xFE" "3\0 \0" "3\0"), 5,
     "vantrel-batch: {input}:1:1: the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\")\n"},
    {"binary garbage", Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"), 5,
     "vantrel-batch: {input}:1:1: the header row holds no comma, tab, semicolon or space between names\n"},
    {"high bytes only", "\x7F\x80\xFF\xC3\xA9", 5,
     "vantrel-batch: {input}:1:1: the header row holds no comma, tab, semicolon or space between names\n"},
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
  const RunRequest request = ReportRequest(dir.File("input.txt"), dir.File("report.txt"));
  std::filesystem::remove(dir.File("input.txt"));
  EXPECT_EQ(RunOutcome::InputNotFound, RunCommand(ui).Run(request).outcome);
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
  const RunResult result = RunCommand(ui).Run(ReportRequest(dir.File("input.txt"), outputPath));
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
  OpenToEveryone(dir);
  WriteFile(dir.File("input.txt"), kExample);
  const std::string output = dir.File("report.txt");
  WriteFile(output, kEarlierText);
  std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  // As a user without the right to write to it (root may write anyway).
  const BatchRun run = RunBatchAsNonRoot({dir.File("input.txt"), output});
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + output + "': Permission denied\n",
            run.standardError);
  EXPECT_EQ(kEarlierText, ReadFile(output));
}

// A file that may be written but not read: its end-of-text mark cannot be
// checked, so the run refuses it and says why.
TEST(OutputFault, WriteOnlyFile) {
  TempDir dir;
  OpenToEveryone(dir);
  WriteFile(dir.File("input.txt"), kExample);
  const std::string output = dir.File("report.txt");
  WriteFile(output, kEarlierText);
  std::filesystem::permissions(output, std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write);
  const BatchRun run = RunBatchAsNonRoot({dir.File("input.txt"), output});
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + output +
                "': Permission denied (the file may be written but not read, so its end-of-text "
                "mark cannot be checked; nothing was written)\n",
            run.standardError);
  std::filesystem::permissions(output, std::filesystem::perms::owner_read, std::filesystem::perm_options::add);
  EXPECT_EQ(kEarlierText, ReadFile(output));
}

// A file with the append-only attribute: a failed report could not be taken
// back, so the run refuses it and says why.
TEST(OutputFault, AppendOnlyFile) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  const std::string output = dir.File("report.txt");
  WriteFile(output, kEarlierText);
  if (std::system(("chattr +a '" + output + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system or user cannot set the append-only attribute";
  }
  const BatchRun run = RunBatch({dir.File("input.txt"), output});
  std::system(("chattr -a '" + output + "'").c_str());
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + output +
                "': Operation not permitted (the file only takes appended bytes, so a report that "
                "fails half-way could not be taken back; nothing was written)\n",
            run.standardError);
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

// A file of the kernel's /proc file system that takes writes: the test
// process's own name (/proc/self/comm), harmless to change. It is refused
// before anything is written, since no journal could take a write back.
TEST(OutputFault, AFileOfTheProcFileSystem) {
  const std::string name = ReadFile("/proc/self/comm");
  ExpectOutputFailure("/proc/self/comm",
                      "Cannot open the output file '/proc/self/comm': a file of the kernel's proc file "
                      "system, where a report could not be taken back; nothing was written");
  EXPECT_EQ(name, ReadFile("/proc/self/comm"));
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

// --- The output file under other runs, kills and faults ----------------------
//
// vantrel-batch runs as a child process, some runs with the fault shim
// (tests/fault_shim.cpp) loaded to fail, kill or delay the system calls on the
// output file's folder. Every outcome must be "as it was" or "the whole
// report", and the exit status must say which.

struct ChildRun {
  int exitStatus = -1;  // -1 when killed
  std::string standardOutput, standardError;
};

// Runs vantrel-batch with the arguments, the environment additions (NAME=VALUE)
// and, when killAfter is given, SIGKILL after that time.
ChildRun RunChild(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {},
                  std::optional<std::chrono::microseconds> killAfter = std::nullopt) {
  TempDir streams;
  const std::string out = streams.File("out"), err = streams.File("err");
  std::vector<std::string> words{VANTREL_BATCH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = environment;
  const pid_t child = ::fork();
  if (child == 0) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    for (std::string& setting : settings) ::putenv(setting.data());
    ::execv(VANTREL_BATCH, argv.data());
    ::_exit(127);
  }
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// The test's folder, without the slash at its end.
std::string Bare(const TempDir& dir) {
  std::string folder = dir.File("");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The environment that loads the fault shim, watching the files under dir.
std::vector<std::string> Shim(const std::string& dir, const std::string& faults) {
  std::string asan = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return {std::string("LD_PRELOAD=") + VANTREL_FAULT_SHIM, "VANTREL_FAULT_DIR=" + folder,
          "VANTREL_FAULT=" + faults, "ASAN_OPTIONS=" + asan};
}

// How many calls of this kind (or "any") a clean run makes on the files under dir.
int CountCalls(const std::vector<std::string>& arguments, const std::string& dir,
               const std::string& call) {
  TempDir counts;
  std::vector<std::string> environment = Shim(dir, "");
  environment.push_back("VANTREL_FAULT_COUNT=" + call);
  environment.push_back("VANTREL_FAULT_COUNT_FILE=" + counts.File("count"));
  const ChildRun run = RunChild(arguments, environment);
  EXPECT_EQ(0, run.exitStatus) << run.standardError;
  return std::atoi(ReadFile(counts.File("count")).c_str());
}

// The file's bytes, or none when there is no such file.
std::optional<std::string> Contents(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadFile(path);
}

void SetContents(const std::string& path, const std::optional<std::string>& contents) {
  std::filesystem::remove(path);
  if (contents) WriteFile(path, *contents);
}

// What the file holds after a successful run: before, cut at its first
// end-of-text mark among the last 128 bytes, followed by the report.
std::string WithReport(const std::optional<std::string>& before, const std::string& report) {
  if (!before) return report;
  const std::size_t window = before->size() > 128 ? before->size() - 128 : 0;
  const std::size_t mark = before->find('\x1A', window);
  return before->substr(0, mark == std::string::npos ? before->size() : mark) + report;
}

struct OutputCase {
  const char* name;
  std::optional<std::string> before;
};

const OutputCase kOutputCases[] = {
    {"a file with an end-of-text mark", Repeated('x', 5000) + "\x1A" "the old tail after the mark\r\n"},
    {"a file without a mark", kEarlierText},
    {"no file", std::nullopt},
};

// The paths in the folder other than output.
std::vector<std::string> OthersBeside(const std::string& folder, const std::string& output) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().string() != output) others.push_back(entry.path().string());
  }
  return others;
}

// The output folder holds the output file alone (no journal, nothing else).
void ExpectNothingBeside(const std::string& folder, const std::string& output) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(output, entry.path().string()) << "a file left beside the output";
  }
}

// The report of these input bytes, computed in this process (faster than a
// run of vantrel-batch, and the same bytes).
std::string ReportInProcess(const std::string& input) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), input);
  return ReportText(RunAnalysis(ReadInputFile(dir.File("input.txt"))));
}

// The input file of one run of the concurrency test: its report differs from
// every other one's (the sample size of population 3 is 2 + i).
std::string NumberedInput(int i) {
  return "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 " + std::to_string(i) + "\r\n";
}

// text is prefix followed by every one of pieces exactly once, in any order.
::testing::AssertionResult IsPrefixAndEachPieceOnce(const std::string& text, const std::string& prefix,
                                                    std::vector<std::string> pieces) {
  if (text.compare(0, prefix.size(), prefix) != 0) return ::testing::AssertionFailure() << "the text before the reports changed";
  std::size_t at = prefix.size();
  while (at < text.size()) {
    auto found = std::find_if(pieces.begin(), pieces.end(), [&](const std::string& piece) {
      return text.compare(at, piece.size(), piece) == 0;
    });
    if (found == pieces.end()) {
      return ::testing::AssertionFailure() << "at byte " << at << " no whole expected piece starts: "
                                           << ::testing::PrintToString(text.substr(at, 60));
    }
    at += found->size();
    pieces.erase(found);
  }
  if (!pieces.empty()) return ::testing::AssertionFailure() << pieces.size() << " pieces missing";
  return ::testing::AssertionSuccess();
}

// 8 processes, each running vantrel-batch 12 times in a row on one output
// file, two of them slowed down while they hold the lock (each write delayed
// 40 ms), one slowed down before it (each open delayed 15 ms), while another
// program appends lines under flock(1). Every run ends with status 0 and
// every report and every line is there exactly once and whole.
TEST(SharedOutput, EightProcessesManyRoundsEveryReportOnceAndWhole) {
  constexpr int kProcesses = 8, kRounds = 12, kOtherLines = 20;
  TempDir inputs, out;
  const std::string output = out.File("report.txt");
  const std::string before = "an earlier report\r\n\x1A" "left over";
  WriteFile(output, before);
  std::vector<std::string> pieces;
  for (int i = 0; i < kProcesses * kRounds; ++i) {
    WriteFile(inputs.File("in" + std::to_string(i)), NumberedInput(i + 1));
    pieces.push_back(ReportInProcess(NumberedInput(i + 1)));
  }
  EXPECT_EQ(ReportOf(NumberedInput(1)), pieces[0]);
  ASSERT_EQ(pieces.size(), std::set<std::string>(pieces.begin(), pieces.end()).size());
  std::string script = "cd '" + inputs.File("") + "'\nexport ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"\n";
  for (int p = 0; p < kProcesses; ++p) {
    std::string environment;
    if (p < 2) {
      environment = "LD_PRELOAD='" + std::string(VANTREL_FAULT_SHIM) + "' VANTREL_FAULT_DIR='" +
                    Bare(out) + "' VANTREL_FAULT=pwrite:0:delay VANTREL_FAULT_DELAY_MS=40 ";
    } else if (p == 2) {
      environment = "LD_PRELOAD='" + std::string(VANTREL_FAULT_SHIM) + "' VANTREL_FAULT_DIR='" +
                    Bare(out) + "' VANTREL_FAULT=openat:0:delay VANTREL_FAULT_DELAY_MS=15 ";
    }
    script += "(for r in $(seq 0 " + std::to_string(kRounds - 1) + "); do i=$((" + std::to_string(p) +
              " * " + std::to_string(kRounds) + " + r)); " + environment + "'" + VANTREL_BATCH +
              "' in$i '" + output + "' >out$i 2>err$i; echo $? >status$i; done) &\n";
  }
  // The other program starts once the end-of-text mark is gone: the first
  // report rightly replaces the mark and whatever follows it.
  script += "(while LC_ALL=C grep -q $'\\x1a' '" + output + "'; do sleep 0.02; done; for k in $(seq 10 " +
            std::to_string(9 + kOtherLines) + "); do flock '" + output +
            "' sh -c \"printf 'OTHER$k\\r\\n' >>'" + output + "'\"; done) &\nwait\n";
  WriteFile(inputs.File("run.sh"), script);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, std::system(("bash '" + inputs.File("run.sh") + "'").c_str()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int waited = 0;
  for (int i = 0; i < kProcesses * kRounds; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ("0\n", ReadFile(inputs.File("status" + n))) << "run " << i;
    EXPECT_EQ("Analysis Complete\n", ReadFile(inputs.File("out" + n)));
    const std::string errors = ReadFile(inputs.File("err" + n));
    if (!errors.empty()) {
      ++waited;
      EXPECT_EQ("vantrel-batch: Waiting for the output file '" + output +
                    "': another program holds it locked\n",
                errors);
    }
  }
  for (int k = 10; k < 10 + kOtherLines; ++k) pieces.push_back("OTHER" + std::to_string(k) + "\r\n");
  EXPECT_TRUE(IsPrefixAndEachPieceOnce(ReadFile(output), "an earlier report\r\n", pieces));
  ExpectNothingBeside(out.File(""), output);
  std::cout << "[ figures  ] " << kProcesses * kRounds << " runs by " << kProcesses
            << " processes and " << kOtherLines << " flock(1) appends in " << seconds << " s: all "
            << "exited 0, every report and line once and whole; " << waited
            << " runs waited for the lock\n";
}

// Several runs create the same missing output file at once: all succeed, one
// after the other.
TEST(SharedOutput, RunsCreatingTheFileAtOnceAllSucceed) {
  constexpr int kRuns = 8;
  for (int round = 0; round < 5; ++round) {
    TempDir inputs, out;
    const std::string output = out.File("report.txt");
    std::vector<std::string> pieces;
    std::string script = "cd '" + inputs.File("") + "'\n";
    for (int i = 0; i < kRuns; ++i) {
      WriteFile(inputs.File("in" + std::to_string(i)), NumberedInput(i + 1));
      pieces.push_back(ReportInProcess(NumberedInput(i + 1)));
      script += "('" + std::string(VANTREL_BATCH) + "' in" + std::to_string(i) + " '" + output +
                "' >/dev/null 2>err" + std::to_string(i) + "; echo $? >status" + std::to_string(i) + ") &\n";
    }
    WriteFile(inputs.File("run.sh"), script + "wait\n");
    ASSERT_EQ(0, std::system(("bash '" + inputs.File("run.sh") + "'").c_str()));
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ("0\n", ReadFile(inputs.File("status" + std::to_string(i))))
          << ReadFile(inputs.File("err" + std::to_string(i)));
    }
    EXPECT_TRUE(IsPrefixAndEachPieceOnce(ReadFile(output), "", pieces));
    ExpectNothingBeside(out.File(""), output);
  }
}

// A large report: 400 populations, about 41 KB (an analysis of 0.3 s).
std::string LargeInput() {
  constexpr int kPopulations = 400;
  std::string text = "3 " + std::to_string(kPopulations) + " 2\r\n";
  for (int p = 0; p < kPopulations; ++p) {  // one line of allele counts per population
    for (int allele = 0; allele < 3; ++allele) text += std::to_string(1 + (p * 7 + allele * 3) % 11) + " ";
    text += "\r\n";
  }
  return text;
}

// SIGKILL at every system call on the output's folder in turn, in the middle
// of each write of the report (half written), and at moments spread over the
// whole run. After a --recover (or the next run) the file is as it was or
// holds the whole report, and nothing else is left beside it.
class Killed : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Killed, EveryOutcomeIsAsItWasOrTheWholeReport) {
  TempDir inputs;
  WriteFile(inputs.File("input.txt"), LargeInput());
  WriteFile(inputs.File("example.txt"), kExample);
  const std::string report = ReportOf(LargeInput());
  const std::string exampleReport = ReportOf(kExample);
  ASSERT_GT(report.size(), 40000u);
  int asItWas = 0, whole = 0, other = 0, kills = 0;
  {
    const OutputCase& c = GetParam();
    TempDir out;
    const std::string output = out.File("report.txt");
    const std::vector<std::string> arguments{inputs.File("input.txt"), output};
    SetContents(output, c.before);
    const int calls = CountCalls(arguments, out.File(""), "any");
    SetContents(output, c.before);
    const int writes = CountCalls(arguments, out.File(""), "pwrite");
    SetContents(output, c.before);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(0, RunChild(arguments).exitStatus);
    const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::vector<std::pair<std::string, std::function<ChildRun()>>> ways;
    for (int k = 0; k < calls; ++k) {
      ways.emplace_back("killed before call " + std::to_string(k),
                        [&, k] { return RunChild(arguments, Shim(out.File(""), "any:" + std::to_string(k) + ":kill")); });
    }
    for (int k = 0; k < writes; ++k) {
      ways.emplace_back("killed half-way through write " + std::to_string(k),
                        [&, k] { return RunChild(arguments, Shim(out.File(""), "pwrite:" + std::to_string(k) + ":tear")); });
    }
    constexpr int kTimed = 12;
    for (int k = 0; k < kTimed; ++k) {
      const auto at = duration * (2 * k + 1) / (2 * kTimed);
      ways.emplace_back("killed after " + std::to_string(at.count()) + " us",
                        [&, at] { return RunChild(arguments, {}, at); });
    }
    for (std::size_t w = 0; w < ways.size(); ++w) {
      SCOPED_TRACE(ways[w].first);
      SetContents(output, c.before);
      const ChildRun run = ways[w].second();
      ++kills;
      // Every other kill is followed by a --recover, the others by the next
      // run, which puts the file back first and then appends its own report.
      std::optional<std::string> asItWasNow = c.before, wholeNow = WithReport(c.before, report);
      if (w % 2 == 0) {
        const ChildRun recover = RunChild({"--recover", output});
        EXPECT_EQ(0, recover.exitStatus) << recover.standardError;
      } else {
        const ChildRun next = RunChild({inputs.File("example.txt"), output});
        EXPECT_EQ(0, next.exitStatus) << next.standardError;
        asItWasNow = WithReport(c.before, exampleReport);
        wholeNow = WithReport(wholeNow, exampleReport);
      }
      const std::optional<std::string> after = Contents(output);
      if (after == asItWasNow) {
        ++asItWas;
        EXPECT_NE(0, run.exitStatus) << "exit 0 without the report";
      } else if (after == wholeNow) {
        ++whole;
      } else {
        ++other;
        ADD_FAILURE() << "neither as it was nor the whole report: "
                      << (after ? std::to_string(after->size()) + " bytes" : "no file");
      }
      if (after) ExpectNothingBeside(out.File(""), output);
    }
  }
  EXPECT_EQ(0, other);
  std::cout << "[ figures  ] " << GetParam().name << ": " << kills << " kills: " << asItWas
            << " as it was, " << whole << " whole report, " << other << " other\n";
}

INSTANTIATE_TEST_SUITE_P(Outputs, Killed, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& each) {
                           std::string name = each.param.name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Every file under folder with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}

// SIGKILL at every system call on the outputs' folder of a run that draws
// two figures, and a full disk at every write: each figure is the earlier
// one or the whole new one, never empty or cut (a killed run may leave its
// hidden temporary file, removed by nobody: counted, not failed); the report
// is put back by --recover or kept whole.
TEST(FigureFault, KilledOrOnAFullDiskEachFigureIsWholeOrAsItWas) {
  TempDir inputs, out;
  WriteFile(inputs.File("input.txt"), kExample);
  const std::string report = out.File("report.txt"), svg = out.File("f.svg"), png = out.File("f.png");
  const std::vector<std::string> arguments{"--plot", svg, "--plot", png, inputs.File("input.txt"), report};
  auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(out.File(""))) std::filesystem::remove(entry.path());
    WriteFile(report, kEarlierText);
    WriteFile(svg, "an earlier figure\n");
  };
  reset();
  ASSERT_EQ(0, RunChild(arguments).exitStatus);
  const std::map<std::string, std::string> whole = FilesIn(out.File(""));
  const std::map<std::string, std::optional<std::string>> earlier{
      {report, kEarlierText}, {svg, "an earlier figure\n"}, {png, std::nullopt}};
  reset();
  const int calls = CountCalls(arguments, out.File(""), "any");
  reset();
  const int writes = CountCalls(arguments, out.File(""), "write");
  int asItWas = 0, wholeFigures = 0, leftTemporaries = 0, runs = 0;
  auto judge = [&](const ChildRun& run, bool killed) {
    ++runs;
    if (killed) {
      EXPECT_EQ(0, RunChild({"--recover", report}).exitStatus);
    }
    for (const std::string& figure : {svg, png}) {
      const std::optional<std::string> after = Contents(figure);
      if (after == earlier.at(figure)) {
        ++asItWas;
      } else if (after == whole.at(figure)) {
        ++wholeFigures;
      } else {
        ADD_FAILURE() << figure << " is neither as it was nor whole: "
                      << (after ? std::to_string(after->size()) + " bytes" : "no file") << "; " << run.standardError;
      }
    }
    const std::optional<std::string> reportAfter = Contents(report);
    EXPECT_TRUE(reportAfter == kEarlierText || reportAfter == whole.at(report));
    if (run.exitStatus == 0) {
      EXPECT_EQ(whole, FilesIn(out.File("")));
    }
    for (const auto& [path, bytes] : FilesIn(out.File(""))) leftTemporaries += !earlier.contains(path);
  };
  for (int k = 0; k < calls; ++k) {
    SCOPED_TRACE("killed before call " + std::to_string(k));
    reset();
    judge(RunChild(arguments, Shim(out.File(""), "any:" + std::to_string(k) + ":kill")), true);
  }
  for (int k = 0; k < writes; ++k) {
    SCOPED_TRACE("disk full at write " + std::to_string(k));
    reset();
    std::vector<std::string> environment = Shim(out.File(""), "write:" + std::to_string(k) + ":once");
    environment.push_back("VANTREL_FAULT_ERRNO=" + std::to_string(ENOSPC));
    const ChildRun run = RunChild(arguments, environment);
    EXPECT_EQ(7, run.exitStatus);
    EXPECT_NE(std::string::npos, run.standardError.find("No space left on device")) << run.standardError;
    judge(run, false);
  }
  std::cout << "[ figures  ] " << calls << " kills and " << writes << " full disks, two figures each: " << asItWas
            << " as it was, " << wholeFigures << " whole, " << leftTemporaries << " temporary files left\n";
}

// Ctrl-C at every system call on the outputs' folder of a run that writes
// the report, a table file, a curve and a figure (after a bootstrap): the run
// exits 0 with every file whole, or 130 having written whole exactly the files
// it names, every other one as it was; nothing is left beside them. A
// Ctrl-C before the report is committed is honoured (it was swallowed after
// the bootstrap, exit 0).
TEST(Interrupted, AtEverySystemCallEveryFileIsWholeOrAsItWas) {
  TempDir inputs, out;
  WriteFile(inputs.File("input.txt"), kExample);
  const std::string report = out.File("report.txt"), table = out.File("t.json"), curve = out.File("c.tsv"),
                    pooled = out.File("c.pooled.tsv"), figure = out.File("f.svg");
  const std::vector<std::string> arguments{"--bootstrap", "3",    "--table", table,
                                           "--curve",     curve,  "--plot",  figure,
                                           inputs.File("input.txt"), report};
  const std::map<std::string, std::string> before{{report, kEarlierText}, {table, "an earlier table\n"}};
  auto reset = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(out.File(""))) std::filesystem::remove(entry.path());
    for (const auto& [path, bytes] : before) WriteFile(path, bytes);
  };
  reset();
  ASSERT_EQ(0, RunChild(arguments).exitStatus);
  const std::map<std::string, std::string> whole = FilesIn(out.File(""));
  ASSERT_EQ(5u, whole.size());
  reset();
  const int calls = CountCalls(arguments, out.File(""), "any");
  int completed = 0, interrupted = 0, reportKept = 0;
  for (int k = 0; k < calls; ++k) {
    SCOPED_TRACE("Ctrl-C before call " + std::to_string(k));
    reset();
    const ChildRun run = RunChild(arguments, Shim(out.File(""), "any:" + std::to_string(k) + ":interrupt"));
    const std::map<std::string, std::string> after = FilesIn(out.File(""));
    if (run.exitStatus == 0) {
      ++completed;
      EXPECT_EQ(whole, after);
      continue;
    }
    ASSERT_EQ(130, run.exitStatus) << run.standardError;
    ++interrupted;
    EXPECT_TRUE(run.standardError.starts_with("vantrel-batch: Interrupted: ")) << run.standardError;
    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : whole) {
      const bool written = run.standardError.find("'" + path + "'") != std::string::npos;
      if (written) {
        expected[path] = bytes;
      } else if (before.contains(path)) {
        expected[path] = before.at(path);
      }
    }
    reportKept += expected.at(report) != kEarlierText;
    EXPECT_EQ(expected, after) << run.standardError;
  }
  EXPECT_GT(interrupted, 0);
  EXPECT_GT(reportKept, 0);
  // A Ctrl-C at the first call, before the report is written, stops the run.
  reset();
  EXPECT_EQ(130, RunChild(arguments, Shim(out.File(""), "any:0:interrupt")).exitStatus);
  std::cout << "[ figures  ] Ctrl-C at " << calls << " calls: " << interrupted << " stopped (" << reportKept
            << " after the report), " << completed << " completed\n";
}

// Ctrl-C while another program holds the output locked stops the wait at
// once: exit 130, nothing written.
TEST(Interrupted, WhileWaitingForTheLockNothingIsWritten) {
  TempDir inputs, out;
  WriteFile(inputs.File("input.txt"), kExample);
  const std::string report = out.File("report.txt");
  WriteFile(report, kEarlierText);
  const FileDescriptor lock(::open(report.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(0, ::flock(lock.Get(), LOCK_EX));
  const std::string err = inputs.File("err");
  const std::string command = "exec '" + std::string(VANTREL_BATCH) + "' --bootstrap 2 --table '" +
                              out.File("t.json") + "' '" + inputs.File("input.txt") + "' '" + report + "' 2>'" +
                              err + "'";
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!std::filesystem::exists(err) || ReadFile(err).find("Waiting") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no wait was told";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGINT);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(130, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos, ReadFile(err).find("vantrel-batch: Interrupted: nothing was written\n"));
  EXPECT_EQ(kEarlierText, ReadFile(report));
  EXPECT_FALSE(std::filesystem::exists(out.File("t.json")));
}

// What the fault table gives: each call fails at every point where a clean
// run makes it (points); the lock descriptor's close, after the report is
// committed, is the one failure that changes nothing (exit 0); ftruncate is
// called by the undo alone; the journal is left to --recover when the undo
// itself fails or the journal cannot be removed. The journal is made under no
// name (openat of the folder) and then linked (linkat); a new file removes
// the journal of an earlier file with its inode (an unlink, ENOENT normally).
const char* const kExpectedFaultTable =
    "openat once | a file with an end-of-text mark | 4 | 0 | 4 | 0\n"
    "openat once | a file without a mark | 4 | 0 | 4 | 0\n"
    "openat once | no file | 3 | 0 | 3 | 0\n"
    "openat always | a file with an end-of-text mark | 4 | 0 | 4 | 0\n"
    "openat always | a file without a mark | 4 | 0 | 4 | 0\n"
    "openat always | no file | 3 | 0 | 3 | 0\n"
    "pread once | a file with an end-of-text mark | 1 | 0 | 1 | 0\n"
    "pread once | a file without a mark | 1 | 0 | 1 | 0\n"
    "pread once | no file | 0 | 0 | 0 | 0\n"
    "pread always | a file with an end-of-text mark | 1 | 0 | 1 | 0\n"
    "pread always | a file without a mark | 1 | 0 | 1 | 0\n"
    "pread always | no file | 0 | 0 | 0 | 0\n"
    "pwrite once | a file with an end-of-text mark | 2 | 0 | 2 | 0\n"
    "pwrite once | a file without a mark | 2 | 0 | 2 | 0\n"
    "pwrite once | no file | 1 | 0 | 1 | 0\n"
    "pwrite always | a file with an end-of-text mark | 2 | 0 | 1 | 1\n"
    "pwrite always | a file without a mark | 2 | 0 | 2 | 0\n"
    "pwrite always | no file | 1 | 0 | 1 | 0\n"
    "fsync once | a file with an end-of-text mark | 4 | 0 | 4 | 0\n"
    "fsync once | a file without a mark | 4 | 0 | 4 | 0\n"
    "fsync once | no file | 2 | 0 | 2 | 0\n"
    "fsync always | a file with an end-of-text mark | 4 | 0 | 3 | 1\n"
    "fsync always | a file without a mark | 4 | 0 | 3 | 1\n"
    "fsync always | no file | 2 | 0 | 2 | 0\n"
    "ftruncate once | a file with an end-of-text mark | 0 | 0 | 0 | 0\n"
    "ftruncate once | a file without a mark | 0 | 0 | 0 | 0\n"
    "ftruncate once | no file | 0 | 0 | 0 | 0\n"
    "ftruncate always | a file with an end-of-text mark | 0 | 0 | 0 | 0\n"
    "ftruncate always | a file without a mark | 0 | 0 | 0 | 0\n"
    "ftruncate always | no file | 0 | 0 | 0 | 0\n"
    "close once | a file with an end-of-text mark | 5 | 1 | 4 | 0\n"
    "close once | a file without a mark | 5 | 1 | 4 | 0\n"
    "close once | no file | 3 | 1 | 2 | 0\n"
    "close always | a file with an end-of-text mark | 5 | 1 | 4 | 0\n"
    "close always | a file without a mark | 5 | 1 | 4 | 0\n"
    "close always | no file | 3 | 1 | 2 | 0\n"
    "unlink once | a file with an end-of-text mark | 1 | 0 | 1 | 0\n"
    "unlink once | a file without a mark | 1 | 0 | 1 | 0\n"
    "unlink once | no file | 1 | 0 | 1 | 0\n"
    "unlink always | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "unlink always | a file without a mark | 1 | 0 | 0 | 1\n"
    "unlink always | no file | 1 | 0 | 1 | 0\n"
    "linkat once | a file with an end-of-text mark | 1 | 0 | 1 | 0\n"
    "linkat once | a file without a mark | 1 | 0 | 1 | 0\n"
    "linkat once | no file | 1 | 0 | 1 | 0\n"
    "linkat always | a file with an end-of-text mark | 1 | 0 | 1 | 0\n"
    "linkat always | a file without a mark | 1 | 0 | 1 | 0\n"
    "linkat always | no file | 1 | 0 | 1 | 0\n"
    "pwrite:1:once,pwrite:2:once | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,pwrite:2:always | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,ftruncate:0:once | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,ftruncate:0:always | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,fsync:2:once | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,fsync:2:always | a file with an end-of-text mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,pwrite:2:once | a file without a mark | 1 | 0 | 1 | 0\n"
    "pwrite:1:once,pwrite:2:always | a file without a mark | 1 | 0 | 1 | 0\n"
    "pwrite:1:once,ftruncate:0:once | a file without a mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,ftruncate:0:always | a file without a mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,fsync:2:once | a file without a mark | 1 | 0 | 0 | 1\n"
    "pwrite:1:once,fsync:2:always | a file without a mark | 1 | 0 | 0 | 1\n";

struct FaultRow {
  std::string faults, where;
  int points = 0, whole = 0, asItWas = 0, recovered = 0;
};

// Runs with the faults injected and checks the outcome: exit 0 with the
// whole report, or exit 7 with a message naming a file and the cause, and the
// file as it was, at once or after a --recover.
void RunWithFaults(FaultRow& row, const std::vector<std::string>& arguments, const std::string& folder,
                   const std::string& output, const std::optional<std::string>& before,
                   const std::string& report) {
  SCOPED_TRACE(row.faults);
  SetContents(output, before);
  const ChildRun run = RunChild(arguments, Shim(folder, row.faults));
  ++row.points;
  const std::optional<std::string> after = Contents(output);
  const bool journalLeft = !OthersBeside(folder, output).empty();
  if (run.exitStatus == 0) {
    EXPECT_EQ(WithReport(before, report), after);
    EXPECT_EQ("", run.standardError);
    EXPECT_FALSE(journalLeft);
    ++row.whole;
  } else {
    EXPECT_EQ(7, run.exitStatus) << run.standardError;
    EXPECT_EQ(0u, run.standardError.find("vantrel-batch: Cannot ")) << run.standardError;
    EXPECT_NE(std::string::npos, run.standardError.find("'" + folder)) << run.standardError;
    EXPECT_NE(std::string::npos, run.standardError.find("Input/output error")) << run.standardError;
    if (after == before && !journalLeft) {
      ++row.asItWas;
    } else {
      if (after != before) {
        EXPECT_NE(std::string::npos, run.standardError.find("--recover")) << run.standardError;
      }
      const ChildRun recover = RunChild({"--recover", output});
      EXPECT_EQ(0, recover.exitStatus) << recover.standardError;
      EXPECT_EQ(before, Contents(output));
      ++row.recovered;
    }
  }
  if (Contents(output)) ExpectNothingBeside(folder, output);
}

// Each system call on the output's folder failing with EIO, once or for good,
// at each of its calls in turn; then the calls of the undo failing after the
// report's own write failed.
TEST(InjectedFault, EachSystemCallFailingOnceAndForGood) {
  TempDir inputs;
  WriteFile(inputs.File("input.txt"), kExample);
  const std::string report = ReportOf(kExample);
  std::vector<FaultRow> rows;
  for (const char* call : {"openat", "pread", "pwrite", "fsync", "ftruncate", "close", "unlink", "linkat"}) {
    for (const char* mode : {"once", "always"}) {
      for (const OutputCase& c : kOutputCases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        const std::string output = out.File("report.txt");
        const std::vector<std::string> arguments{inputs.File("input.txt"), output};
        SetContents(output, c.before);
        const int calls = CountCalls(arguments, out.File(""), call);
        FaultRow total{std::string(call) + " " + mode, c.name};
        for (int k = 0; k < calls; ++k) {
          FaultRow row{std::string(call) + ":" + std::to_string(k) + ":" + mode, c.name};
          RunWithFaults(row, arguments, out.File(""), output, c.before, report);
          total.points += row.points, total.whole += row.whole;
          total.asItWas += row.asItWas, total.recovered += row.recovered;
        }
        rows.push_back(total);
      }
    }
  }
  // The report's write fails (the journal's is pwrite 0), then a call of the
  // undo fails too: its write of the replaced bytes, its truncation, its fsync.
  for (const OutputCase& c : kOutputCases) {
    if (!c.before) continue;
    for (const char* undo : {"pwrite:2", "ftruncate:0", "fsync:2"}) {
      for (const char* mode : {"once", "always"}) {
        TempDir out;
        const std::string output = out.File("report.txt");
        FaultRow row{std::string("pwrite:1:once,") + undo + ":" + mode, c.name};
        RunWithFaults(row, {inputs.File("input.txt"), output}, out.File(""), output, c.before, report);
        rows.push_back(row);
      }
    }
  }
  std::string table;
  for (const FaultRow& row : rows) {
    table += row.faults + " | " + row.where + " | " + std::to_string(row.points) + " | " +
             std::to_string(row.whole) + " | " + std::to_string(row.asItWas) + " | " +
             std::to_string(row.recovered) + "\n";
  }
  std::cout << "[ figures  ] injected faults (EIO): faults | output | points | exit 0 whole | "
               "exit 7 as it was | exit 7, as it was after --recover\n"
            << table;
  // Each count as the handling gives it: a change of the handling (a failure
  // ignored, an undo left out) shows here even where the outcome stays true.
  EXPECT_EQ(kExpectedFaultTable, table);
}

// --- The journal found under another name, left for a removed file, planted
// by another user, or a FIFO --------------------------------------------------

// Runs vantrel-batch onto output and kills it half-way through writing the
// report (the journal is the first pwrite, the report the second): the
// output holds half a report and the journal is left.
void TearRun(const std::string& input, const std::string& folder, const std::string& output) {
  const ChildRun run = RunChild({input, output}, Shim(folder, "pwrite:1:tear"));
  EXPECT_EQ(-1, run.exitStatus) << run.standardError;
  EXPECT_EQ(1u, OthersBeside(folder, output).size()) << "no journal left";
}

// A run torn while writing A.txt, then a run through the hard link H.txt:
// the second run puts the file back first, so --recover A.txt afterwards
// finds nothing to do and the file holds the earlier text and one report.
TEST(JournalFault, ARunThroughAHardLinkPutsBackATornRunFirst) {
  TempDir inputs;
  WriteFile(inputs.File("example.txt"), kExample);
  const std::string report = ReportOf(kExample);
  for (const OutputCase& c : {kOutputCases[0], kOutputCases[1]}) {
    SCOPED_TRACE(c.name);
    TempDir out;
    const std::string output = out.File("A.txt");
    SetContents(output, c.before);
    TearRun(inputs.File("example.txt"), out.File(""), output);
    ASSERT_NE(c.before, Contents(output));
    std::filesystem::create_hard_link(output, out.File("H.txt"));
    const ChildRun run = RunChild({inputs.File("example.txt"), out.File("H.txt")});
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    const ChildRun recover = RunChild({"--recover", output});
    EXPECT_EQ(0, recover.exitStatus);
    EXPECT_EQ("Nothing to recover in '" + output + "'\n", recover.standardOutput);
    EXPECT_EQ(WithReport(c.before, report), Contents(output));
    EXPECT_EQ(std::vector<std::string>{out.File("H.txt")}, OthersBeside(out.File(""), output));
  }
}

// A run torn while writing A.txt, A.txt removed, then two runs onto A.txt,
// 30 times: the first run creates the file anew, often with the inode of the
// removed one, and removes the journal left for that inode; the file holds
// two whole reports, nothing more.
TEST(JournalFault, ANewFileWithTheInodeOfARemovedOneTakesNotItsJournal) {
  constexpr int kRounds = 30;
  TempDir inputs, out;
  WriteFile(inputs.File("example.txt"), kExample);
  const std::string report = ReportOf(kExample);
  const std::string output = out.File("A.txt");
  int reused = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    SetContents(output, kOutputCases[0].before);
    const std::uint64_t inode = InodeOf(output);
    TearRun(inputs.File("example.txt"), out.File(""), output);
    std::filesystem::remove(output);
    // Run with no file made before it (as RunChild makes for its streams),
    // which would take the freed inode first.
    EXPECT_EQ(0, std::system(("'" + std::string(VANTREL_BATCH) + "' '" + inputs.File("example.txt") + "' '" +
                              output + "' >/dev/null")
                                 .c_str()));
    if (InodeOf(output) == inode) {
      ++reused;
      ExpectNothingBeside(out.File(""), output);
    }
    for (const std::string& left : OthersBeside(out.File(""), output)) std::filesystem::remove(left);
    EXPECT_EQ(0, RunChild({inputs.File("example.txt"), output}).exitStatus);
    EXPECT_EQ(report + report, Contents(output));
    ExpectNothingBeside(out.File(""), output);
  }
  std::cout << "[ figures  ] " << kRounds << " torn runs, the file removed and created anew: " << reused
            << " new files took the removed one's inode; every file holds two whole reports\n";
  if (reused == 0) GTEST_SKIP() << "this file system reused no inode: the stale journal was not met";
}

// In a shared folder with the sticky bit, a user without privileges replaces
// the journal of a torn run by a copy of their own (a valid journal): the
// owner's next run and --recover refuse it and change nothing.
TEST(JournalFault, AJournalPlantedByAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to have a second user";
  TempDir inputs, out;
  WriteFile(inputs.File("example.txt"), kExample);
  std::filesystem::permissions(out.File(""), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const std::string output = out.File("report.txt");
  SetContents(output, kOutputCases[0].before);
  TearRun(inputs.File("example.txt"), out.File(""), output);
  const std::string torn = ReadFile(output);
  const std::string journal = OthersBeside(out.File(""), output).at(0);
  const std::string copy = inputs.File("planted");
  std::filesystem::copy_file(journal, copy);
  std::filesystem::permissions(inputs.File(""), std::filesystem::perms::all);
  std::filesystem::remove(journal);
  ASSERT_EQ(0, std::system((testing::AsNonRoot() + "cp '" + copy + "' '" + journal + "'").c_str()));
  const std::string message = "vantrel-batch: Cannot use the journal '" + journal +
                              "': it belongs to another user (uid 65534), so it is not trusted; nothing "
                              "was written\n";
  const ChildRun run = RunChild({inputs.File("example.txt"), output});
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ(message, run.standardError);
  const ChildRun recover = RunChild({"--recover", output});
  EXPECT_EQ(7, recover.exitStatus);
  EXPECT_EQ(message, recover.standardError);
  EXPECT_EQ(torn, ReadFile(output));
  EXPECT_EQ(ReadFile(copy), ReadFile(journal));
}

// Each of the 8 bits of each byte of a torn run's journal changed in turn:
// --recover fails with exit status 7 and says which journal it cannot use,
// the file and the journal as they were (never "removed"); so does a run, for
// one changed bit per byte.
TEST(JournalFault, AJournalWithAnyBitChangedIsKeptAndReported) {
  TempDir inputs, out;
  WriteFile(inputs.File("example.txt"), kExample);
  const std::string output = out.File("report.txt");
  SetContents(output, kOutputCases[0].before);
  TearRun(inputs.File("example.txt"), out.File(""), output);
  const std::string torn = ReadFile(output);
  const std::string journal = OthersBeside(out.File(""), output).at(0);
  const std::string whole = ReadFile(journal);
  const std::string prefix = "vantrel-batch: Cannot use the journal '" + journal + "': ";
  int held = 0, failed = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      WriteFile(journal, damaged);
      const ChildRun run = bit == 0 ? RunChild({inputs.File("example.txt"), output}) : RunChild({"--recover", output});
      const bool ok = run.exitStatus == 7 && run.standardError.rfind(prefix, 0) == 0 && ReadFile(output) == torn &&
                      ReadFile(journal) == damaged;
      ok ? ++held : ++failed;
      EXPECT_TRUE(ok) << "byte " << at << " bit " << bit << ": exit " << run.exitStatus << ", "
                      << run.standardOutput << run.standardError;
    }
  }
  std::cout << "[ figures  ] single-bit damage of a " << whole.size() << "-byte journal of a torn run: "
            << held << " held, " << failed << " failed (" << whole.size() << " runs, "
            << whole.size() * 7 << " --recover)\n";
}

// A FIFO at the journal's name: the run and --recover fail at once instead of
// waiting, with the lock held, for a writer that never comes (a regression is
// killed after 20 seconds instead of hanging the test).
TEST(JournalFault, AFifoAtTheJournalsNameFailsAtOnce) {
  TempDir inputs, out;
  WriteFile(inputs.File("example.txt"), kExample);
  const std::string output = out.File("report.txt");
  WriteFile(output, kEarlierText);
  const std::string journal = JournalPath(output);
  ASSERT_EQ(0, ::mkfifo(journal.c_str(), 0600));
  const std::string message =
      "vantrel-batch: Cannot use the journal '" + journal + "': not a regular file; nothing was written\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{inputs.File("example.txt"), output}, std::vector<std::string>{"--recover", output}}) {
    const BatchRun run = RunBatch(arguments, "timeout -s KILL 20 ");
    EXPECT_EQ(7, run.exitStatus);
    EXPECT_EQ(message, run.standardError);
  }
  EXPECT_EQ(kEarlierText, ReadFile(output));
}

TEST(OutputKinds, FifoWithoutReaderFailsAtOnce) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
  const auto started = std::chrono::steady_clock::now();
  const BatchRun run = RunBatch({dir.File("input.txt"), dir.File("fifo")});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + dir.File("fifo") +
                "': a FIFO that no program reads\n",
            run.standardError);
}

TEST(OutputKinds, FifoWithReaderStandardOutputAndDevNull) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  const std::string report = ReportOf(kExample);
  const std::string batch = std::string("'") + VANTREL_BATCH + "' '" + dir.File("input.txt") + "' ";
  // Standard output as a pipe: the report, then the status line.
  ASSERT_EQ(0, std::system((batch + "/dev/stdout | cat >'" + dir.File("piped") + "'").c_str()));
  EXPECT_EQ(report + "Analysis Complete\n", ReadFile(dir.File("piped")));
  // A FIFO with a reader.
  ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0600));
  ASSERT_EQ(0, std::system(("cat '" + dir.File("fifo") + "' >'" + dir.File("read") + "' & sleep 0.2; " +
                            batch + "'" + dir.File("fifo") + "' >/dev/null; status=$?; wait; exit $status")
                               .c_str()));
  EXPECT_EQ(report, ReadFile(dir.File("read")));
  const BatchRun run = RunBatch({dir.File("input.txt"), "/dev/null"});
  EXPECT_EQ(0, run.exitStatus) << run.standardError;
  EXPECT_EQ("Analysis Complete\n", run.standardOutput);
}

TEST(OutputKinds, DanglingSymbolicLink) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  std::filesystem::create_symlink(dir.File("missing.txt"), dir.File("link"));
  const BatchRun run = RunBatch({dir.File("input.txt"), dir.File("link")});
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + dir.File("link") +
                "': No such file or directory (a symbolic link to a missing file)\n",
            run.standardError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.txt")));
}

TEST(Messages, ControlCharactersInAFileNameAreShownEscaped) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), kExample);
  const std::string output = dir.File("new\nline\x1B[2J\x07/report.txt");
  const BatchRun run = RunBatch({dir.File("input.txt"), output});
  EXPECT_EQ(7, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot open the output file '" + dir.File("") +
                "new\\x0Aline\\x1B[2J\\x07/report.txt': No such file or directory\n",
            run.standardError);
}

// A read of the input that fails names the input, with exit status 2.
TEST(Messages, AnInputReadErrorNamesTheInput) {
  TempDir inputs, out;
  WriteFile(inputs.File("input.txt"), kExample);
  WriteFile(out.File("report.txt"), kEarlierText);
  const ChildRun run = RunChild({inputs.File("input.txt"), out.File("report.txt")},
                                Shim(inputs.File(""), "read:0:once"));
  EXPECT_EQ(2, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot read the input file '" + inputs.File("input.txt") +
                "': Input/output error\n",
            run.standardError);
  EXPECT_EQ(kEarlierText, ReadFile(out.File("report.txt")));
}

// Less memory than the guard expects (a limit on the address space): the
// documented message and exit status 8, not the library's text.
TEST(Messages, OutOfMemoryBelowWhatTheGuardExpects) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
#endif
  TempDir dir;
  WriteFile(dir.File("input.txt"), "10000000 3 2\r\n1 2 3\r\n");
  const std::string command = "ulimit -v 400000; '" + std::string(VANTREL_BATCH) + "' '" +
                              dir.File("input.txt") + "' '" + dir.File("report.txt") + "' 2>'" +
                              dir.File("err") + "'";
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  EXPECT_EQ(8, WEXITSTATUS(status));
  EXPECT_EQ("vantrel-batch: Out of memory\n", ReadFile(dir.File("err")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("report.txt")));
}

}  // namespace
}  // namespace vantrel
