/*
 * Reads the input into data_ and runs the analysis on that same object, with ui_ showing the user
 * what happens. Expected failures are caught beside the step that raises them; the rest reach the
 * outer handlers, which show the failure report and return a RunResult, with ClassifyFailure
 * choosing the outcome for everything but std::bad_alloc.
 */
#include "app/RunCommand.h"

#include <new>

#include "base/Errors.h"
#include "input/InputFile.h"

namespace vantrel {

// The tests run from top to bottom and the first match wins, so a failure that fits several types
// gets the earliest outcome.
RunOutcome ClassifyFailure(const std::exception& failure) {
  if (dynamic_cast<const EMalformedInput*>(&failure)) return RunOutcome::MalformedInput;
  if (dynamic_cast<const EMathError*>(&failure)) return RunOutcome::FloatingPoint;
  if (dynamic_cast<const EInputReadError*>(&failure)) return RunOutcome::InputNotFound;
  if (dynamic_cast<const EInOutError*>(&failure)) return RunOutcome::InputOutput;
  if (dynamic_cast<const EOutOfMemory*>(&failure) || dynamic_cast<const std::bad_alloc*>(&failure)) {
    return RunOutcome::OutOfMemory;
  }
  if (dynamic_cast<const EIntOverflow*>(&failure)) return RunOutcome::IntegerOverflow;
  return RunOutcome::OtherFailure;
}

RunResult RunCommand::BitBtnAnalyseClick() {
  if (InputFileName.empty() || OutputFileName.empty()) {
    ui_.ShowErrorBox("You must select an input and an output file before run analysis.");
    return {RunOutcome::FilesNotChosen, ""};
  }
  try {
    try {
      ReadInputFile(data_, InputFileName);
    } catch (const EFichierEntreeEronne&) {
      ui_.ShowErrorBox("Input File do not exist.");
      return {RunOutcome::InputNotFound, ""};
    } catch (const EOutOfRange& failure) {
      if (std::string(failure.what()) == "n") {
        ui_.ShowErrorBox("The number of populations must be bigger than 2.");
      }
      return {RunOutcome::TooFewPopulations, failure.what()};
    }
    // Cleared only after a successful read, so a failed read leaves the previous status text
    // standing.
    ui_.ClearStatusText();
    try {
      RunAnalysis(data_, OutputFileName, ui_);
    } catch (const EOutOfRange& failure) {
      ui_.ShowPlainBox("out of range", failure.what());
      ui_.AddStatusLine("PROBLEME");
      ui_.RequestTerminate();
      return {RunOutcome::OutOfRange, failure.what()};
    }
    return {RunOutcome::Completed, ""};
  } catch (const std::bad_alloc&) {
    // The text of std::bad_alloc differs between standard libraries, so a fixed message stands in
    // for it.
    ui_.ShowFailureReport(EOutOfMemory("Out of memory"));
    return {RunOutcome::OutOfMemory, "Out of memory"};
  } catch (const std::exception& failure) {
    ui_.ShowFailureReport(failure);
    return {ClassifyFailure(failure), failure.what()};
  }
}

}  // namespace vantrel
