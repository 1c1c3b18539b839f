// The run command behind "Analysis of data": what each way a press can end
// shows to the user, and what it leaves in the status text and the files.
#include "run/RunCommand.h"

#include <new>
#include <set>
#include <stdexcept>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::RecordingInterface;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kGoodTable = "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n";
constexpr const char* kEarlierOutput = "earlier results\r\n";

// One press of the button on a fresh command, with earlier status lines.
struct Press {
  TempDir dir;
  RecordingInterface ui;
  RunCommand command{ui};
  RunResult result{RunOutcome::OtherFailure, ""};

  Press() {
    ui.status = {"an earlier line"};
    WriteFile(dir.File("out.txt"), kEarlierOutput);
  }
  RunResult Run(const std::string& input) {
    WriteFile(dir.File("in.txt"), input);
    command.InputFileName = dir.File("in.txt");
    command.OutputFileName = dir.File("out.txt");
    return result = command.BitBtnAnalyseClick();
  }
  std::string Output() const { return ReadFile(dir.File("out.txt")); }
};

TEST(RunCommand, AsksForBothFiles) {
  for (int chosen = 0; chosen < 3; ++chosen) {
    Press press;
    if (chosen == 1) press.command.InputFileName = press.dir.File("in.txt");
    if (chosen == 2) press.command.OutputFileName = press.dir.File("out.txt");
    EXPECT_EQ(RunOutcome::FilesNotChosen, press.command.BitBtnAnalyseClick().outcome);
    EXPECT_EQ(std::vector<std::string>{"You must select an input and an output file before run analysis."},
              press.ui.errorBoxes);
    EXPECT_EQ(std::vector<std::string>{"an earlier line"}, press.ui.status);
    EXPECT_EQ(kEarlierOutput, press.Output());
  }
}

TEST(RunCommand, ResultOutputsComeAfterTheReportAndTheirFailureEndsThePress) {
  Press press;
  std::string reportSeen;
  Results resultsSeen;
  press.command.resultOutputs = [&](const InputTable& table, const Results& results,
                                    const RarefactionCurve* curve) {
    EXPECT_EQ(3, table.NbPop);
    EXPECT_EQ(nullptr, curve);
    reportSeen = press.Output();
    resultsSeen = results;
  };
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  EXPECT_EQ(press.Output(), reportSeen);
  EXPECT_NE(kEarlierOutput, reportSeen);
  EXPECT_EQ(RunAnalysis(press.command.Table()).Pb, resultsSeen.Pb);

  Press failing;
  failing.command.resultOutputs = [](const InputTable&, const Results&, const RarefactionCurve*) {
    throw EInOutError("cannot write the figure f.png", 28);
  };
  EXPECT_EQ(RunOutcome::InputOutput, failing.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"cannot write the figure f.png"}, failing.ui.failureReports);
  EXPECT_NE(kEarlierOutput, failing.Output());
}

// Outputs that draw the curve get the run's whole rarefaction curve, the
// same one a curve file would hold.
TEST(RunCommand, ResultOutputsThatReadTheCurveGetTheWholeCurve) {
  Press press;
  std::optional<RarefactionCurve> seen;
  press.command.resultOutputsReadTheCurve = true;
  press.command.resultOutputs = [&](const InputTable&, const Results&, const RarefactionCurve* curve) {
    ASSERT_NE(nullptr, curve);
    seen = *curve;
  };
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  ASSERT_TRUE(seen);
  const RarefactionCurve expected = ComputeRarefactionCurve(press.command.Table());
  EXPECT_EQ(2, seen->LargestSize);
  EXPECT_EQ(expected.RT, seen->RT);
  ASSERT_EQ(expected.Populations.size(), seen->Populations.size());
  for (std::size_t p = 1; p < expected.Populations.size(); ++p) {
    EXPECT_EQ(expected.Populations[p].Pb, seen->Populations[p].Pb);
    EXPECT_EQ(expected.Populations[p].SePb, seen->Populations[p].SePb);
  }
}

TEST(RunCommand, FailuresOfTheRead) {
  struct Case {
    const char* name;
    const char* input;  // nullptr: the file does not exist
    RunOutcome outcome;
    std::vector<std::string> errorBoxes, failureReports;
  } cases[] = {
      {"missing input", nullptr, RunOutcome::InputNotFound, {"Input File do not exist."}, {}},
      {"two populations", "3 2 2\r\n1 1 1\r\n1 1 1\r\n", RunOutcome::TooFewPopulations,
       {"The number of populations must be bigger than 2."}, {}},
      {"a word for a count", "3 3 2\r\n1 one 1\r\n", RunOutcome::MalformedInput, {},
       {"Invalid numeric input: 'one' is not a number"}},
      {"far beyond memory", "100000 100000 10\r\n", RunOutcome::OutOfMemory, {},
       {"Out of memory: 100000 alleles by 100000 populations need about"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press press;
    if (c.input) {
      press.Run(c.input);
    } else {
      press.command.InputFileName = press.dir.File("absent.txt");
      press.command.OutputFileName = press.dir.File("out.txt");
      press.result = press.command.BitBtnAnalyseClick();
    }
    EXPECT_EQ(c.outcome, press.result.outcome);
    EXPECT_EQ(c.errorBoxes, press.ui.errorBoxes);
    ASSERT_EQ(c.failureReports.size(), press.ui.failureReports.size());
    if (!c.failureReports.empty()) {
      EXPECT_EQ(0u, press.ui.failureReports[0].find(c.failureReports[0])) << press.ui.failureReports[0];
    }
    EXPECT_TRUE(press.ui.plainBoxes.empty());
    EXPECT_FALSE(press.ui.terminateRequested);
    EXPECT_EQ(std::vector<std::string>{"an earlier line"}, press.ui.status);
    EXPECT_EQ(kEarlierOutput, press.Output());
  }
}

TEST(RunCommand, CompletedRunsAppendOneReportEach) {
  Press press;
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  const std::string report = press.Output().substr(std::string(kEarlierOutput).size());
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Analysis Complete"}, press.ui.status);
  EXPECT_EQ(kEarlierOutput + report + report, press.Output());
  EXPECT_TRUE(press.ui.errorBoxes.empty());
  EXPECT_TRUE(press.ui.failureReports.empty());
}

TEST(RunCommand, TableFilesFollowTheReport) {
  Press press;
  press.command.tableOutputs = {press.dir.File("t.json"), press.dir.File("t.csv")};
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Analysis Complete"}, press.ui.status);
  const std::string report = press.Output().substr(std::string(kEarlierOutput).size());
  EXPECT_NE(std::string::npos,
            ReadFile(press.dir.File("t.json")).find("\"input\": \"" + press.command.InputFileName + "\""));
  EXPECT_TRUE(std::filesystem::exists(press.dir.File("t.csv")));
  EXPECT_TRUE(std::filesystem::exists(press.dir.File("t.totals.csv")));

  // A table file that cannot be written fails the run as an output failure,
  // after the report, which stays.
  Press failing;
  const std::string missing = failing.dir.File("missing/t.json");
  failing.command.tableOutputs = {missing};
  EXPECT_EQ(RunOutcome::InputOutput, failing.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Cannot write the file '" + missing + "': No such file or directory"},
            failing.ui.failureReports);
  EXPECT_TRUE(failing.ui.status.empty());
  EXPECT_EQ(kEarlierOutput + report, failing.Output());
}

TEST(RunCommand, OutOfRangeEndsTheProgram) {
  Press press;
  const RunResult result = press.Run("3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n");
  EXPECT_EQ(RunOutcome::OutOfRange, result.outcome);
  EXPECT_EQ("Tot", result.detail);
  EXPECT_EQ(std::vector<std::string>{"out of range"}, press.ui.plainBoxes);
  EXPECT_EQ(std::vector<std::string>{"PROBLEME"}, press.ui.status);
  EXPECT_TRUE(press.ui.terminateRequested);
  EXPECT_EQ(kEarlierOutput, press.Output());
}

TEST(RunCommand, OtherFailuresOfTheRunKeepTheProgramGoing) {
  Press press;
  // An empty population among full ones: 0 / 0 when counts become frequencies.
  const RunResult result = press.Run("3 3 2\r\n0 0 0\r\n2 1 1\r\n1 1 2\r\n");
  EXPECT_EQ(RunOutcome::FloatingPoint, result.outcome);
  EXPECT_EQ(std::vector<std::string>{"Invalid floating point operation"}, press.ui.failureReports);
  EXPECT_TRUE(press.ui.status.empty());
  EXPECT_FALSE(press.ui.terminateRequested);
  EXPECT_EQ(kEarlierOutput, press.Output());
  // The corrected file runs at once.
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Analysis Complete"}, press.ui.status);

  Press unwritable;
  WriteFile(unwritable.dir.File("in.txt"), kGoodTable);
  unwritable.command.InputFileName = unwritable.dir.File("in.txt");
  unwritable.command.OutputFileName = "/dev/full";
  EXPECT_EQ(RunOutcome::InputOutput, unwritable.command.BitBtnAnalyseClick().outcome);
  ASSERT_EQ(1u, unwritable.ui.failureReports.size());
  EXPECT_NE(std::string::npos, unwritable.ui.failureReports[0].find("No space left on device"));
  EXPECT_TRUE(unwritable.ui.status.empty()) << "no success before success";
}

TEST(Outcomes, EachFailureHasOneRowAndEachRowItsOwnExitStatus) {
  // Exit statuses 1 and 2 stand for two outcomes each; every other status
  // for one outcome.
  const struct {
    std::exception_ptr failure;
    RunOutcome outcome;
  } cases[] = {
      {std::make_exception_ptr(EFichierEntreeEronne()), RunOutcome::InputNotFound},
      {std::make_exception_ptr(ETooFewPopulations()), RunOutcome::TooFewPopulations},
      {std::make_exception_ptr(EOutOfRange("Pbt")), RunOutcome::OutOfRange},
      {std::make_exception_ptr(EMalformedInput("x")), RunOutcome::MalformedInput},
      {std::make_exception_ptr(EZeroDivide()), RunOutcome::FloatingPoint},
      {std::make_exception_ptr(EOverflow()), RunOutcome::FloatingPoint},
      {std::make_exception_ptr(EInOutError("x", 5)), RunOutcome::InputOutput},
      {std::make_exception_ptr(EInputReadError("x", 5)), RunOutcome::InputUnreadable},
      {std::make_exception_ptr(EOutOfMemory("x")), RunOutcome::OutOfMemory},
      {std::make_exception_ptr(std::bad_alloc()), RunOutcome::OutOfMemory},
      {std::make_exception_ptr(EIntOverflow("Tot")), RunOutcome::IntegerOverflow},
      {std::make_exception_ptr(EArgument("x")), RunOutcome::ArgumentRefused},
      {std::make_exception_ptr(EInterrupted()), RunOutcome::Interrupted},
      {std::make_exception_ptr(Exception("x")), RunOutcome::OtherFailure},
      {std::make_exception_ptr(std::runtime_error("x")), RunOutcome::OtherFailure},
  };
  for (const auto& c : cases) {
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& failure) {
      EXPECT_EQ(c.outcome, ClassifyFailure(failure)) << typeid(failure).name();
    }
  }
  std::set<int> statuses;
  for (const OutcomeRow& row : Outcomes()) {
    // 1: both kinds of wrong arguments; 2: an input that cannot be opened or read.
    EXPECT_TRUE(statuses.insert(row.exitStatus).second || row.exitStatus <= 2) << row.meaning;
    EXPECT_EQ(&row, &RowOf(row.outcome));
  }
  EXPECT_EQ(0, RowOf(RunOutcome::Completed).exitStatus);
  for (int outcome = 0; outcome <= static_cast<int>(RunOutcome::OtherFailure); ++outcome) {
    EXPECT_EQ(outcome, static_cast<int>(RowOf(static_cast<RunOutcome>(outcome)).outcome));
  }
}

TEST(RunCommand, AFailedAllocationIsOutOfMemory) {
  // The standard library's std::bad_alloc, not only the project's
  // EOutOfMemory, is classed as out of memory; here it comes from the user
  // interface once the read is done, inside the run.
  struct AllocationFails : RecordingInterface {
    void ClearStatusText() override { throw std::bad_alloc(); }
  };
  TempDir dir;
  WriteFile(dir.File("in.txt"), kGoodTable);
  AllocationFails ui;
  RunCommand command(ui);
  command.InputFileName = dir.File("in.txt");
  command.OutputFileName = dir.File("out.txt");
  const RunResult result = command.BitBtnAnalyseClick();
  EXPECT_EQ(RunOutcome::OutOfMemory, result.outcome);
  EXPECT_EQ(1u, ui.failureReports.size());
  EXPECT_FALSE(ui.terminateRequested);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
  EXPECT_EQ(RunOutcome::OutOfMemory, ClassifyFailure(std::bad_array_new_length()));
}

}  // namespace
}  // namespace vantrel
