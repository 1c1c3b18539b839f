#include "run/RunCommand.h"

#include "analysis/AnalysisData.h"
#include "input/InputFile.h"
#include "report/Report.h"
#include "report/TableExport.h"

namespace vantrel {

void RunCommand::Notify(const OutcomeRow& row, const std::exception* failure) {
  switch (row.notice) {
    case Notice::StatusLine:
      ui_.AddStatusLine("Analysis Complete");
      break;
    case Notice::ErrorBox:
      ui_.ShowErrorBox(row.boxText);
      break;
    case Notice::OutOfRangeBox:
      ui_.ShowPlainBox("out of range", failure->what());
      ui_.AddStatusLine("PROBLEME");
      ui_.RequestTerminate();
      break;
    case Notice::FailureReport:
      ui_.ShowFailureReport(*failure);
      break;
  }
}

RunResult RunCommand::BitBtnAnalyseClick() {
  if (InputFileName.empty() || OutputFileName.empty()) {
    Notify(RowOf(RunOutcome::FilesNotChosen), nullptr);
    return {RunOutcome::FilesNotChosen, ""};
  }
  try {
    table_ = InputTable();
    table_ = ReadInputFile(InputFileName);
    ui_.ClearStatusText();
    const Results results = RunAnalysis(table_);
    WriteReport(results, OutputFileName);
    WriteTableFiles(results, tableOutputs, {InputFileName, table_.Warnings});
    if (resultOutputs) resultOutputs(table_, results);
  } catch (const std::exception& failure) {
    const RunOutcome outcome = ClassifyFailure(failure);
    Notify(RowOf(outcome), &failure);
    return {outcome, failure.what()};
  }
  Notify(RowOf(RunOutcome::Completed), nullptr);
  return {RunOutcome::Completed, ""};
}

}  // namespace vantrel
