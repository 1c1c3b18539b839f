// The run command behind "Analysis of data": what each way a press can end
// shows to the user, and what it leaves in the status text and the files.
#include "run/RunCommand.h"

#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "base/Errors.h"
#include "report/Report.h"
#include "report/TableExport.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::RecordingInterface;
using testing::TempDir;
using testing::WriteFile;

const std::string& kGoodTable = testing::kThreeByThreeText;
// Put in the report file before a press, so that a comparison shows whether a run left the file
// alone, or appended to it and kept these bytes.
constexpr const char* kEarlierOutput = "earlier results\r\n";

// An output that keeps what it is given and what the report file held
// then; it fails when given a failure to raise.
struct RecordingOutput : Output {
  // The failure is stored as an exception_ptr, so a test can have an output raise an exception of
  // whatever type it likes; left empty, the output succeeds.
  RecordingOutput(std::string report, OutputNeeds asked, std::exception_ptr raised = {})
      : reportPath(std::move(report)), needs(std::move(asked)), failure(std::move(raised)) {}
  OutputNeeds Needs() const override { return needs; }
  std::vector<std::string> Paths() const override { return {}; }  // it writes no file
  std::string Use() const override { return "the recording"; }
  // Both recordings are made before the failure is raised, so an output that fails still shows
  // what it was given. The report file is read here and not after the run, because only its
  // content at this moment tells whether the report was already written.
  void Write(const RunProducts& products, const OutputNotes&) const override {
    seen = products;
    reportSeen = ReadFile(reportPath);
    if (failure) std::rethrow_exception(failure);
  }
  std::string reportPath;
  OutputNeeds needs;
  std::exception_ptr failure;
  // Mutable because Write is const. It stays empty until Write is called, which is how a test sees
  // that an output was never reached.
  mutable std::optional<RunProducts> seen;
  mutable std::string reportSeen;
};

// One press of the button on a fresh command, with earlier status lines:
// a request for the report of in.txt in out.txt, and any further outputs.
struct Press {
  TempDir dir;
  RecordingInterface ui;
  // Built from ui, so ui has to be declared above it: members are initialised in order of
  // declaration.
  RunCommand command{ui};
  RunRequest request;
  RunResult result{RunOutcome::OtherFailure, ""};

  // Writes the earlier report but no in.txt: the input comes into being only in Run, so a test
  // that calls command.Run directly has no input file unless it makes one.
  Press() {
    ui.status = {"an earlier line"};
    WriteFile(dir.File("out.txt"), kEarlierOutput);
    request.inputPath = dir.File("in.txt");
    request.outputs.push_back(std::make_shared<ReportOutput>(dir.File("out.txt")));
  }
  // Replaces in.txt and presses again on the same command, interface and output file. Calling it
  // twice therefore tests what one press leaves behind for the next.
  RunResult Run(const std::string& input) {
    WriteFile(dir.File("in.txt"), input);
    return result = command.Run(request);
  }
  std::string Output() const { return ReadFile(dir.File("out.txt")); }
};

TEST(RunCommand, AsksForBothFiles) {
  // 0 leaves both out, 1 chooses only the input, 2 only the outputs. Since in.txt is never written
  // here, an outcome of FilesNotChosen also shows that the choice is checked before the input is
  // opened.
  for (int chosen = 0; chosen < 3; ++chosen) {
    Press press;
    if (chosen != 1) press.request.inputPath.clear();
    if (chosen != 2) press.request.outputs.clear();
    EXPECT_EQ(RunOutcome::FilesNotChosen, press.command.Run(press.request).outcome);
    EXPECT_EQ(std::vector<std::string>{"You must select an input and an output file before run analysis."},
              press.ui.errorBoxes);
    EXPECT_EQ(std::vector<std::string>{"an earlier line"}, press.ui.status);
    EXPECT_EQ(kEarlierOutput, press.Output());
  }
}

TEST(RunCommand, OutputsComeAfterTheReportInOrderAndTheirFailureEndsThePress) {
  Press press;
  auto first = std::make_shared<RecordingOutput>(press.dir.File("out.txt"), OutputNeeds{});
  auto second = std::make_shared<RecordingOutput>(press.dir.File("out.txt"), OutputNeeds{});
  press.request.outputs.push_back(first);
  press.request.outputs.push_back(second);
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  ASSERT_TRUE(first->seen && second->seen);
  // What the first output saw equals the file after the run, so the report was complete before the
  // first further output began and nothing was added to it later.
  EXPECT_EQ(press.Output(), first->reportSeen);
  EXPECT_NE(kEarlierOutput, first->reportSeen);
  // Exact equality is meant: the products must carry the same bits as a direct analysis of the
  // same table.
  EXPECT_EQ(RunAnalysis(testing::ThreeByThree()).Pb, first->seen->results.Pb);
  EXPECT_EQ(press.request.inputPath, first->seen->inputName);
  // With default needs from both outputs, none of the optional computations may run, so all three
  // stay empty.
  EXPECT_FALSE(first->seen->curve || first->seen->jackknife || first->seen->bootstrap);
  EXPECT_EQ(first->seen->results.Pb, second->seen->results.Pb);

  // The failing output stands between the report and a further output, so one press shows both
  // sides: what was written before the failure stays, and what comes after it is not started.
  Press failing;
  auto broken = std::make_shared<RecordingOutput>(failing.dir.File("out.txt"), OutputNeeds{},
                                                  std::make_exception_ptr(EInOutError("Cannot write 'f.png'")));
  auto after = std::make_shared<RecordingOutput>(failing.dir.File("out.txt"), OutputNeeds{});
  failing.request.outputs.push_back(broken);
  failing.request.outputs.push_back(after);
  EXPECT_EQ(RunOutcome::InputOutput, failing.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Cannot write 'f.png'"}, failing.ui.failureReports);
  EXPECT_NE(kEarlierOutput, failing.Output());
  EXPECT_FALSE(after->seen) << "nothing after a failed output";
}

// What the outputs need is computed once, the most any of them asks for,
// and every output gets the same: the whole curve when one reads it, the
// one a curve file would hold.
TEST(RunCommand, OutputsGetWhatTheyNeedTogether) {
  Press press;
  // This output asks for less than the next one: the curve at one size only and no bootstrap. The
  // checks below are made mostly on what it receives, since that is where the merging of needs
  // shows.
  auto atN = std::make_shared<RecordingOutput>(press.dir.File("out.txt"),
                                               OutputNeeds{CurveExtent::AtRarefactionSize, false, std::nullopt});
  auto whole = std::make_shared<RecordingOutput>(press.dir.File("out.txt"),
                                                 OutputNeeds{CurveExtent::Whole, false, BootstrapOptions{5, 3, 0.9}});
  press.request.outputs.push_back(atN);
  press.request.outputs.push_back(whole);
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  ASSERT_TRUE(atN->seen && atN->seen->curve);
  const RarefactionCurve expected = ComputeRarefactionCurve(testing::ThreeByThree());
  EXPECT_EQ(2, atN->seen->curve->LargestSize);
  EXPECT_EQ(expected.RT, atN->seen->curve->RT);
  // Populations are numbered from 1, so element 0 is left out of the comparison.
  for (std::size_t p = 1; p < expected.Populations.size(); ++p) {
    EXPECT_EQ(expected.Populations[p].Pb, atN->seen->curve->Populations[p].Pb);
    EXPECT_EQ(expected.Populations[p].SePb, atN->seen->curve->Populations[p].SePb);
  }
  // Only the other output asked for a bootstrap, with 5 replicates, yet this one gets it too,
  // because the products are shared and not cut down for each output.
  ASSERT_TRUE(atN->seen->bootstrap);
  EXPECT_EQ(5, atN->seen->bootstrap->options.replicates);
  EXPECT_FALSE(atN->seen->jackknife);
  EXPECT_EQ(whole->seen->curve->RT, atN->seen->curve->RT);
}

// A computation that fails or is stopped writes nothing, not even the
// report, whose output comes first.
// The curve to each sample's size is the curve up to n carried on: the same
// bits up to n, then each population's values up to its own sample size, and
// never beyond ten times n.
TEST(RunCommand, TheCurveToEachSampleCarriesTheCurveToNOn) {
  OutputNeeds needs{CurveExtent::Whole, false, std::nullopt};
  // Asked for on top of the whole curve, and delivered as a separate product, so the two can be
  // compared size by size.
  needs.sampleCurve = true;
  // Each inner list is one allele across the populations, whereas a line of an input file is one
  // population. Population 1 thus has 5 + 2 + 0 = 7 and population 3 has 3 * 30 = 90. The last
  // argument is n = 3.
  const InputTable table = testing::TableData({{5, 1, 30}, {2, 1, 30}, {0, 2, 30}}, 3);  // N = 7, 4, 90
  const RunProducts products = testing::TableProducts(table, "in.txt", needs);
  ASSERT_TRUE(products.curve && products.sampleCurve);
  EXPECT_EQ(3, products.curve->LargestSize);
  // The largest sample is 90, but ten times n is 30, and the smaller of the two sets the end of
  // the curve.
  EXPECT_EQ(30, products.sampleCurve->LargestSize);
  for (int32_t p = 1; p <= 3; ++p) {
    for (int32_t g = 1; g <= 3; ++g) {
      EXPECT_EQ(products.curve->Populations[p].Pb[g], products.sampleCurve->Populations[p].Pb[g]) << p << " " << g;
      EXPECT_EQ(products.curve->Populations[p].SePb[g], products.sampleCurve->Populations[p].SePb[g]) << p << " " << g;
    }
  }
  // Population 1 has 7 genes, so size 7 is its last with a value, although the curve as a whole
  // goes on to 30.
  EXPECT_TRUE(products.sampleCurve->Populations[1].Pb[7] && !products.sampleCurve->Populations[1].Pb[8]);
  EXPECT_TRUE(products.sampleCurve->Populations[2].Pb[4] && !products.sampleCurve->Populations[2].Pb[5]);
  // With 90 genes this population is stopped by the limit of 30 and not by its own size.
  EXPECT_TRUE(products.sampleCurve->Populations[3].Pb[30]);
}

TEST(RunCommand, NothingIsWrittenBeforeEverythingIsComputed) {
  struct Interrupting : RecordingInterface {
    // The total of 4 is the number of bootstrap replicates asked for below. Throwing at 2 stops
    // the run halfway through them, when the analysis has begun but the products are not complete.
    void ShowProgress(int32_t done, int32_t total) override {
      EXPECT_EQ(4, total);
      if (done == 2) throw EInterrupted();
    }
  };
  TempDir dir;
  WriteFile(dir.File("in.txt"), kGoodTable);
  WriteFile(dir.File("out.txt"), kEarlierOutput);
  Interrupting ui;
  RunRequest request{dir.File("in.txt"), {}, {}, 1, {}};
  // The report is first in the list and so would be the first thing written. Finding its file
  // unchanged shows that the bootstrap wanted by the later output is finished before any output is
  // used.
  request.outputs.push_back(std::make_shared<ReportOutput>(dir.File("out.txt")));
  auto later = std::make_shared<RecordingOutput>(dir.File("out.txt"),
                                                 OutputNeeds{CurveExtent::None, false, BootstrapOptions{4, 1, 0.95}});
  request.outputs.push_back(later);
  EXPECT_EQ(RunOutcome::Interrupted, RunCommand(ui).Run(request).outcome);
  EXPECT_EQ(kEarlierOutput, ReadFile(dir.File("out.txt")));
  EXPECT_FALSE(later->seen);

  // Two outputs that ask for different bootstraps: refused before the read.
  request.outputs.push_back(std::make_shared<RecordingOutput>(
      dir.File("out.txt"), OutputNeeds{CurveExtent::None, false, BootstrapOptions{5, 1, 0.95}}));
  // The interface would still interrupt at step 2, so ArgumentRefused in place of Interrupted
  // shows that the conflict between 4 and 5 replicates is found before a bootstrap gets that far.
  EXPECT_EQ(RunOutcome::ArgumentRefused, RunCommand(ui).Run(request).outcome);
  EXPECT_EQ(kEarlierOutput, ReadFile(dir.File("out.txt")));
}

TEST(RunCommand, FailuresOfTheRead) {
  // The first line of an input gives alleles, populations and n, and each further line is one
  // population. "3 2 2" is therefore refused for its second number, and the last case is refused
  // on its first line alone, as no counts follow it.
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
       {"in.txt:2:3: Invalid numeric input: \"one\" is not a number"}},
      {"far beyond memory", "100000 100000 10\r\n", RunOutcome::OutOfMemory, {},
       {"Out of memory: 100000 alleles by 100000 populations need about"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press press;
    // Press::Run would create in.txt, so the missing input goes round it and names a path that was
    // never written.
    if (c.input) {
      press.Run(c.input);
    } else {
      press.request.inputPath = press.dir.File("absent.txt");
      press.result = press.command.Run(press.request);
    }
    EXPECT_EQ(c.outcome, press.result.outcome);
    EXPECT_EQ(c.errorBoxes, press.ui.errorBoxes);
    // An assertion that ends the test, because element 0 is read just below.
    ASSERT_EQ(c.failureReports.size(), press.ui.failureReports.size());
    if (!c.failureReports.empty()) {
      EXPECT_NE(std::string::npos, press.ui.failureReports[0].find(c.failureReports[0]))
          << press.ui.failureReports[0];
    }
    EXPECT_TRUE(press.ui.plainBoxes.empty());
    EXPECT_FALSE(press.ui.terminateRequested);
    // The status text is cleared only after a successful read, so a failed read leaves the earlier
    // line. Failures later in the run leave the text empty instead.
    EXPECT_EQ(std::vector<std::string>{"an earlier line"}, press.ui.status);
    EXPECT_EQ(kEarlierOutput, press.Output());
  }
}

TEST(RunCommand, CompletedRunsAppendOneReportEach) {
  Press press;
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  // Cutting off the earlier content leaves the report of the first press alone, to be compared
  // with what the second press adds.
  const std::string report = press.Output().substr(std::string(kEarlierOutput).size());
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  // One line after two presses: each press clears the text before it reports success, so neither
  // the earlier line nor the first success remains.
  EXPECT_EQ(std::vector<std::string>{"Analysis Complete"}, press.ui.status);
  EXPECT_EQ(kEarlierOutput + report + report, press.Output());
  EXPECT_TRUE(press.ui.errorBoxes.empty());
  EXPECT_TRUE(press.ui.failureReports.empty());
}

TEST(RunCommand, TableFilesFollowTheReport) {
  Press press;
  // Two paths in one output. The CSV path gives two files, t.csv and t.totals.csv beside it, while
  // the JSON path is checked as a single file.
  press.request.outputs.push_back(std::make_shared<TableOutput>(
      std::vector<std::string>{press.dir.File("t.json"), press.dir.File("t.csv")}, false, std::nullopt));
  EXPECT_EQ(RunOutcome::Completed, press.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Analysis Complete"}, press.ui.status);
  const std::string report = press.Output().substr(std::string(kEarlierOutput).size());
  EXPECT_NE(std::string::npos,
            ReadFile(press.dir.File("t.json")).find("\"input\": \"" + press.request.inputPath + "\""));
  EXPECT_TRUE(std::filesystem::exists(press.dir.File("t.csv")));
  EXPECT_TRUE(std::filesystem::exists(press.dir.File("t.totals.csv")));

  // A table file that cannot be written fails the run as an output failure,
  // after the report, which stays.
  Press failing;
  // The directory is never created, so opening the file fails and the system's reason ends the
  // message.
  const std::string missing = failing.dir.File("missing/t.json");
  failing.request.outputs.push_back(
      std::make_shared<TableOutput>(std::vector<std::string>{missing}, false, std::nullopt));
  EXPECT_EQ(RunOutcome::InputOutput, failing.Run(kGoodTable).outcome);
  EXPECT_EQ(std::vector<std::string>{"Cannot write '" + missing + "': No such file or directory"},
            failing.ui.failureReports);
  // Empty and not "Analysis Complete": the text was cleared after the read, and success is
  // announced only when all outputs are done.
  EXPECT_TRUE(failing.ui.status.empty());
  // The report comes from the other press, whose input lay in another directory, so the report
  // text must not depend on the input's path.
  EXPECT_EQ(kEarlierOutput + report, failing.Output());
}

TEST(RunCommand, OutOfRangeEndsTheProgram) {
  Press press;
  // No genes at all, so the overall total is out of range, and the detail names the quantity,
  // "Tot". A single empty population among others takes a different path and does not end the
  // program.
  const RunResult result = press.Run("3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n");
  EXPECT_EQ(RunOutcome::OutOfRange, result.outcome);
  EXPECT_EQ("Tot", result.detail);
  // Shown as a plain box, unlike the other failures, which go to error boxes or failure reports.
  // This is also the outcome that asks the program to terminate.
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
  // On Linux this device can be opened, but writes to it fail for lack of space. The error
  // therefore arises while the report is being written and not on opening, and must still be
  // reported.
  unwritable.request.outputs = {std::make_shared<ReportOutput>("/dev/full")};
  EXPECT_EQ(RunOutcome::InputOutput, unwritable.Run(kGoodTable).outcome);
  ASSERT_EQ(1u, unwritable.ui.failureReports.size());
  EXPECT_NE(std::string::npos, unwritable.ui.failureReports[0].find("No space left on device"));
  EXPECT_TRUE(unwritable.ui.status.empty()) << "no success before success";
}

TEST(Outcomes, EachFailureHasOneRowAndEachRowItsOwnExitStatus) {
  // Exit statuses 1 and 2 stand for two outcomes each; every other status
  // for one outcome.
  const struct {
    // Holding the failures as exception_ptr lets one array carry exceptions of unrelated types
    // with their real type kept.
    std::exception_ptr failure;
    RunOutcome outcome;
  } cases[] = {
      {std::make_exception_ptr(EFichierEntreeEronne()), RunOutcome::InputNotFound},
      {std::make_exception_ptr(ETooFewPopulations()), RunOutcome::TooFewPopulations},
      {std::make_exception_ptr(EOutOfRange("Pbt")), RunOutcome::OutOfRange},
      {std::make_exception_ptr(EMalformedInput("x")), RunOutcome::MalformedInput},
      {std::make_exception_ptr(EZeroDivide()), RunOutcome::FloatingPoint},
      {std::make_exception_ptr(EOverflow()), RunOutcome::FloatingPoint},
      {std::make_exception_ptr(EInOutError("x")), RunOutcome::InputOutput},
      {std::make_exception_ptr(EInputReadError("x")), RunOutcome::InputUnreadable},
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
      // Thrown and caught by its base, as a run's failure may be, so that ClassifyFailure has to
      // find the real type behind a std::exception reference.
      std::rethrow_exception(c.failure);
    } catch (const std::exception& failure) {
      EXPECT_EQ(c.outcome, ClassifyFailure(failure)) << typeid(failure).name();
    }
  }
  std::set<int> statuses;
  for (const OutcomeRow& row : Outcomes()) {
    // 1: both kinds of wrong arguments; 2: an input that cannot be opened or read.
    EXPECT_TRUE(statuses.insert(row.exitStatus).second || row.exitStatus <= 2) << row.meaning;
    // Addresses are compared, not contents: RowOf must return the very row of the table. A second
    // row for the same outcome would fail here, since the lookup can return only one of the two.
    EXPECT_EQ(&row, &RowOf(row.outcome));
  }
  EXPECT_EQ(0, RowOf(RunOutcome::Completed).exitStatus);
  // Covers the outcomes from 0 to Interrupted, so it reaches them all only while Interrupted has
  // the highest value. It catches an outcome without a row of its own, which the loop over the
  // rows cannot see.
  for (int outcome = 0; outcome <= static_cast<int>(RunOutcome::Interrupted); ++outcome) {
    EXPECT_EQ(outcome, static_cast<int>(RowOf(static_cast<RunOutcome>(outcome)).outcome));
  }
}

TEST(RunCommand, AFailedAllocationIsOutOfMemory) {
  // The standard library's std::bad_alloc, not only the project's
  // EOutOfMemory, is classed as out of memory; here it comes from the user
  // interface once the read is done, inside the run.
  struct AllocationFails : RecordingInterface {
    // Called after the read and before the first output is written, which is why the run below
    // leaves no report file.
    void ClearStatusText() override { throw std::bad_alloc(); }
  };
  TempDir dir;
  WriteFile(dir.File("in.txt"), kGoodTable);
  AllocationFails ui;
  RunRequest request{dir.File("in.txt"), {}, {std::make_shared<ReportOutput>(dir.File("out.txt"))}, 0, {}};
  const RunResult result = RunCommand(ui).Run(request);
  EXPECT_EQ(RunOutcome::OutOfMemory, result.outcome);
  EXPECT_EQ(1u, ui.failureReports.size());
  EXPECT_FALSE(ui.terminateRequested);
  // Nothing was written there beforehand, so the file's absence shows that the report was not even
  // opened.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt")));
  // This standard type derives from std::bad_alloc, so classing by the base must cover it as well.
  EXPECT_EQ(RunOutcome::OutOfMemory, ClassifyFailure(std::bad_array_new_length()));
}

}  // namespace
}  // namespace vantrel
