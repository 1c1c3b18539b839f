/*
 * Ties each way a run can end to its notice, exit status and help text in one constant table, and
 * turns a caught exception into an outcome. A failure goes through ClassifyFailure to a
 * RunOutcome, whose numeric value then picks the row in RowOf. That indexing rests on the rows
 * standing in enumerator order, which is checked at compile time.
 */
#include "run/Outcomes.h"

#include <array>
#include <cstddef>
#include <new>

namespace vantrel {
namespace {

constexpr std::array<OutcomeRow, 15> kOutcomes = {{
    {RunOutcome::Completed, Notice::StatusLine, "", 0,
     "the report was appended (and the table files written)"},
    {RunOutcome::WrongArguments, Notice::FailureReport, "", 1, "wrong arguments"},
    {RunOutcome::FilesNotChosen, Notice::ErrorBox,
     "You must select an input and an output file before run analysis.", 1, ""},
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
}};

// Row k is the row of outcome k, for every outcome.
constexpr bool EveryOutcomeInItsRow() {
  for (std::size_t k = 0; k < kOutcomes.size(); ++k) {
    if (static_cast<std::size_t>(kOutcomes[k].outcome) != k) return false;
  }
  // Catches a table cut short at its end: without the Interrupted row and with size 14, rows 0 to
  // 13 would still pass the loop.
  return kOutcomes.back().outcome == RunOutcome::Interrupted;
}
static_assert(EveryOutcomeInItsRow());

}  // namespace

std::span<const OutcomeRow> Outcomes() { return kOutcomes; }

// The index is the enumerator's value, not the exit status: FloatingPoint is 9 and finds row 9,
// whose status is 6. There is no bounds check, so the outcome must be a declared enumerator.
const OutcomeRow& RowOf(RunOutcome outcome) { return kOutcomes[static_cast<std::size_t>(outcome)]; }

RunOutcome ClassifyFailure(const std::exception& failure) {
  // The cast looks at the dynamic type, so callers must pass the caught object by reference; a
  // sliced copy would end as OtherFailure.
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->Outcome();
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return RunOutcome::OutOfMemory;
  return RunOutcome::OtherFailure;
}

}  // namespace vantrel
