// The run command behind "Analysis of data", free of any window toolkit: it
// checks that both files are chosen, reads the input file, clears the status
// text and runs the analysis, and turns every failure into what the user is
// shown. The window and vantrel-batch each implement UserInterface.
#pragma once

#include <exception>
#include <string>

#include "analysis/AnalysisData.h"
#include "report/StatusText.h"

namespace vantrel {

class UserInterface : public StatusText {
 public:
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
};

// How a press of "Analysis of data" ended.
enum class RunOutcome {
  Completed,
  FilesNotChosen,
  InputNotFound,
  TooFewPopulations,
  OutOfRange,
  MalformedInput,
  FloatingPoint,
  InputOutput,
  OutOfMemory,
  IntegerOverflow,
  OtherFailure,
};

struct RunResult {
  RunOutcome outcome;
  std::string detail;  // the tag of an out-of-range failure, the text of any other failure
};

// The kind of a failure that the command does not handle itself.
RunOutcome ClassifyFailure(const std::exception& failure);

class RunCommand {
 public:
  RunCommand(AnalysisData& data, UserInterface& ui) : data_(data), ui_(ui) {}

  std::string InputFileName;
  std::string OutputFileName;

  // One press of "Analysis of data".
  RunResult BitBtnAnalyseClick();

 private:
  AnalysisData& data_;
  UserInterface& ui_;
};

}  // namespace vantrel
