// The run command, shared by every front end and free of any window
// toolkit: it reads the input table of a run request (passing on the
// reader's notices and warnings), clears the status text, computes once all
// that the request's outputs need (passing on the run's warnings), then
// hands the products to each output in the request's order, and adds
// "Analysis Complete". Nothing is written before everything is computed,
// so a failure or an interruption of the computation leaves every file as
// it was; a failure of a later output leaves the earlier ones written.
// Every failure is turned into what the user is shown, as the table of
// outcomes (run/Outcomes.h) says. Each front end implements UserInterface.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "run/Outcomes.h"
#include "run/RunRequest.h"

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
  // That the run waits for another program's lock on an output file: a
  // status line unless the front end says it elsewhere.
  virtual void ShowWait(const std::string& text) { AddStatusLine(text); }
  // After each of the bootstrap's replicates; may raise EInterrupted to
  // stop the run before anything is written.
  virtual void ShowProgress(int32_t /*done*/, int32_t /*total*/) {}
};

struct RunResult {
  RunOutcome outcome;
  std::string detail;  // the tag of an out-of-range failure, the text of any other failure
};

class RunCommand {
 public:
  explicit RunCommand(UserInterface& ui) : ui_(ui) {}

  // One run. A request without an input file or without any output ends
  // with the outcome FilesNotChosen, nothing read.
  RunResult Run(const RunRequest& request);

 private:
  RunResult Fail(const std::exception& failure);
  void Notify(const OutcomeRow& row, const std::exception* failure);

  UserInterface& ui_;
};

}  // namespace vantrel
