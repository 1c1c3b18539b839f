// The run command behind "Analysis of data", free of any window toolkit: it
// checks that both files are chosen, reads the input table (passing on the
// reader's notices and warnings), clears the status text, computes the
// results, passes on their warnings, computes the intervals asked for,
// appends the report, writes the table files asked for (only once the report
// is appended, so a failure to write them leaves a complete report) and adds
// "Analysis Complete"; every failure is turned into what the user is shown, as the
// table of outcomes (run/Outcomes.h) says. The window and vantrel-batch each
// implement UserInterface.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Results.h"
#include "base/CurveValues.h"
#include "base/Table.h"
#include "input/ReadOptions.h"
#include "run/Outcomes.h"

namespace vantrel {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // The status text box: emptied at the start of a run, given a line at its end.
  virtual void ClearStatusText() = 0;
  virtual void AddStatusLine(const std::string& line) = 0;
  // A modal box with an error icon.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // A modal box without icon, captioned with the application's title. The
  // detail says what the box stands for (the tag of the failed range check);
  // the window does not show it, a log may.
  virtual void ShowPlainBox(const std::string& text, const std::string& detail) = 0;
  // Asks the application to end once the current command has returned.
  virtual void RequestTerminate() = 0;
  // The general failure report: a failure that the command does not handle.
  virtual void ShowFailureReport(const std::exception& failure) = 0;
  // What a read or a run noticed without failing (the table's and the
  // results' warnings), and what the reader chose where the file says
  // nothing (the table's notices). The window shows neither.
  virtual void ShowWarning(const std::string& /*text*/) {}
  virtual void ShowNotice(const std::string& /*text*/) {}
  // That the run waits for another program's lock on the output file: a
  // status line unless the front end says it elsewhere.
  virtual void ShowWait(const std::string& text) { AddStatusLine(text); }
};

struct RunResult {
  RunOutcome outcome;
  std::string detail;  // the tag of an out-of-range failure, the text of any other failure
};

class RunCommand {
 public:
  explicit RunCommand(UserInterface& ui) : ui_(ui) {}

  std::string InputFileName;
  std::string OutputFileName;
  // How the input is read (format, separator, orientation, rarefaction size).
  ReadOptions readOptions;
  // Table files to write after the report (report/TableExport.h), each named
  // with its extension .json, .tsv or .csv; none in the window.
  std::vector<std::string> tableOutputs;
  // Intervals for the table files, computed after the run and before
  // anything is written, so that a failure or an interruption leaves every
  // file as it was.
  bool jackknife = false;
  std::optional<BootstrapOptions> bootstrap;
  BootstrapProgress bootstrapProgress;
  // Further files made from the table, the results and the whole
  // rarefaction curve, after the report and the table files (the figures of
  // vantrel-batch); none in the window. The curve is given when
  // resultOutputsReadTheCurve is set, null otherwise. A failure there ends
  // the press like any other, the report being appended.
  std::function<void(const InputTable&, const Results&, const RarefactionCurve*)> resultOutputs;
  bool resultOutputsReadTheCurve = false;
  // The rarefaction curve of the table (report/CurveExport.h), computed
  // before anything is written (its warnings shown then) and written after
  // the table files, named with its extension .json, .tsv or .csv; none
  // when empty.
  std::string curveOutput;

  // One press of "Analysis of data".
  RunResult BitBtnAnalyseClick();

  // The table of the last successful read; it stays until the next read
  // (its counts only when something after the run needs them).
  const InputTable& Table() const { return table_; }

 private:
  // Tells the user of a failure and returns how the press ended.
  RunResult Fail(const std::exception& failure);
  // Tells the user how the press ended, as the outcome's row says.
  void Notify(const OutcomeRow& row, const std::exception* failure);

  UserInterface& ui_;
  InputTable table_;
};

}  // namespace vantrel
