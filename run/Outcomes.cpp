#include "run/Outcomes.h"

#include <new>

namespace vantrel {
namespace {

constexpr OutcomeRow kOutcomes[] = {
    {RunOutcome::Completed, std::nullopt, Notice::StatusLine, "", 0, "the report was appended (and the table files written)"},
    {RunOutcome::FilesNotChosen, std::nullopt, Notice::ErrorBox,
     "You must select an input and an output file before run analysis.", 1, "wrong arguments"},
    {RunOutcome::InputNotFound, FailureKind::InputNotFound, Notice::ErrorBox,
     "Input File do not exist.", 2, "the input file cannot be opened"},
    {RunOutcome::TooFewPopulations, FailureKind::TooFewPopulations, Notice::ErrorBox,
     "The number of populations must be bigger than 2.", 3, "fewer than three populations"},
    {RunOutcome::OutOfRange, FailureKind::OutOfRange, Notice::OutOfRangeBox, "", 4,
     "out of range (the failed check is named)"},
    {RunOutcome::MalformedInput, FailureKind::MalformedInput, Notice::FailureReport, "", 5,
     "a malformed number in the input file"},
    {RunOutcome::FloatingPoint, FailureKind::FloatingPoint, Notice::FailureReport, "", 6,
     "a floating-point failure (division by zero, invalid operation, overflow)"},
    {RunOutcome::InputOutput, FailureKind::InputOutput, Notice::FailureReport, "", 7,
     "the output file or a table file cannot be written"},
    {RunOutcome::OutOfMemory, FailureKind::OutOfMemory, Notice::FailureReport, "", 8,
     "out of memory"},
    {RunOutcome::IntegerOverflow, FailureKind::IntegerOverflow, Notice::FailureReport, "", 9,
     "a total beyond the 32-bit range"},
    {RunOutcome::OtherFailure, FailureKind::Other, Notice::FailureReport, "", 10,
     "any other failure"},
};

}  // namespace

std::span<const OutcomeRow> Outcomes() { return kOutcomes; }

const OutcomeRow& RowOf(RunOutcome outcome) {
  for (const OutcomeRow& row : kOutcomes) {
    if (row.outcome == outcome) return row;
  }
  return kOutcomes[std::size(kOutcomes) - 1];
}

RunOutcome ClassifyFailure(const std::exception& failure) {
  FailureKind kind = FailureKind::Other;
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
    kind = own->Kind();
  } else if (dynamic_cast<const std::bad_alloc*>(&failure)) {
    kind = FailureKind::OutOfMemory;
  }
  for (const OutcomeRow& row : kOutcomes) {
    if (row.kind == kind) return row.outcome;
  }
  return RunOutcome::OtherFailure;
}

}  // namespace vantrel
