#include "run/Outcomes.h"

#include <new>

namespace vantrel {
namespace {

constexpr OutcomeRow kOutcomes[] = {
    {RunOutcome::Completed, Notice::StatusLine, "", 0,
     "the report was appended (and the table files written)"},
    {RunOutcome::FilesNotChosen, Notice::ErrorBox,
     "You must select an input and an output file before run analysis.", 1, "wrong arguments"},
    {RunOutcome::ArgumentRefused, Notice::FailureReport, "", 1,
     "an option that the table does not allow"},
    {RunOutcome::InputNotFound, Notice::ErrorBox,
     "Input File do not exist.", 2, "the input file cannot be opened"},
    {RunOutcome::InputUnreadable, Notice::FailureReport, "", 2, "the input file cannot be read"},
    {RunOutcome::TooFewPopulations, Notice::ErrorBox,
     "The number of populations must be bigger than 2.", 3, "fewer than three populations"},
    {RunOutcome::OutOfRange, Notice::OutOfRangeBox, "", 4,
     "out of range (the failed check is named)"},
    {RunOutcome::MalformedInput, Notice::FailureReport, "", 5,
     "a malformed number in the input file"},
    {RunOutcome::FloatingPoint, Notice::FailureReport, "", 6,
     "a floating-point failure (division by zero, invalid operation, overflow)"},
    {RunOutcome::InputOutput, Notice::FailureReport, "", 7,
     "the output file or a table file cannot be written"},
    {RunOutcome::OutOfMemory, Notice::FailureReport, "", 8,
     "out of memory"},
    {RunOutcome::IntegerOverflow, Notice::FailureReport, "", 9,
     "a total beyond the 32-bit range"},
    {RunOutcome::OtherFailure, Notice::FailureReport, "", 10,
     "any other failure"},
    {RunOutcome::Interrupted, Notice::FailureReport, "", 130,
     "interrupted (Ctrl-C) before anything was written"},
};

}  // namespace

std::span<const OutcomeRow> Outcomes() { return kOutcomes; }

const OutcomeRow& RowOf(RunOutcome outcome) {
  for (const OutcomeRow& row : kOutcomes) {
    if (row.outcome == outcome) return row;
  }
  return kOutcomes[std::size(kOutcomes) - 2];  // every outcome has its row: tested
}

RunOutcome ClassifyFailure(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->Outcome();
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return RunOutcome::OutOfMemory;
  return RunOutcome::OtherFailure;
}

}  // namespace vantrel
