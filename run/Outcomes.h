// The table of outcomes: for every way a press of "Analysis of data" can end
// (RunOutcome, base/Errors.h), how the user is told, the exit
// status of vantrel-batch and what that status means. The run command, the
// window and vantrel-batch (its exit statuses and its --help) all read this
// one table.
#pragma once

#include <exception>
#include <span>

#include "base/Errors.h"

namespace vantrel {

// How the user is told.
enum class Notice {
  StatusLine,     // "Analysis Complete" in the status text
  ErrorBox,       // an error box with the row's text
  OutOfRangeBox,  // the plain box "out of range", "PROBLEME", then the program ends
  FailureReport,  // the general failure report with the failure's own text
};

struct OutcomeRow {
  RunOutcome outcome;
  Notice notice;
  const char* boxText;  // the error box's text, for Notice::ErrorBox
  int exitStatus;
  const char* meaning;  // for the exit statuses listed by --help; empty for the window's alone
};

std::span<const OutcomeRow> Outcomes();
const OutcomeRow& RowOf(RunOutcome outcome);

// The outcome that a failure leads to: its own for the program's failures,
// OutOfMemory for an allocation failure, OtherFailure otherwise.
RunOutcome ClassifyFailure(const std::exception& failure);

}  // namespace vantrel
