#include "run/RunCommand.h"

#include "analysis/AnalysisData.h"
#include "analysis/Jackknife.h"
#include "analysis/RarefactionCurve.h"
#include "input/TableReader.h"
#include "report/CurveExport.h"
#include "report/Report.h"
#include "report/TableExport.h"
#include "run/Warnings.h"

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

RunResult RunCommand::Fail(const std::exception& failure) {
  const RunOutcome outcome = ClassifyFailure(failure);
  Notify(RowOf(outcome), &failure);
  return {outcome, failure.what()};
}

RunResult RunCommand::BitBtnAnalyseClick() {
  if (InputFileName.empty() || OutputFileName.empty()) {
    Notify(RowOf(RunOutcome::FilesNotChosen), nullptr);
    return {RunOutcome::FilesNotChosen, ""};
  }
  try {
    table_ = InputTable();
    table_ = ReadTable(InputFileName, readOptions);
    for (const std::string& notice : table_.Notices) ui_.ShowNotice(notice);
    for (const std::string& warning : table_.Warnings) ui_.ShowWarning(warning);
    ui_.ClearStatusText();
    // The counts are needed after the run only for the intervals, the curve
    // and the further outputs; otherwise the run takes them over.
    const bool countsNeeded = jackknife || bootstrap || !curveOutput.empty() ||
                              !tableOutputs.empty() || resultOutputs;
    const Results results = countsNeeded ? RunAnalysis(table_) : RunAnalysis(std::move(table_));
    std::vector<std::string> warnings = table_.Warnings;
    for (std::string& warning : ResultWarnings(table_, results, InputName(InputFileName))) {
      ui_.ShowWarning(warning);
      warnings.push_back(std::move(warning));
    }
    std::optional<JackknifeTotals> jackknifeTotals;
    if (jackknife) jackknifeTotals = Jackknife(table_, results);
    std::optional<BootstrapSummary> bootstrapSummary;
    if (bootstrap) bootstrapSummary = Bootstrap(table_, *bootstrap, bootstrapProgress);
    // The whole curve, computed once, for the curve file and the further
    // outputs; for the table files alone, its values at n.
    std::optional<RarefactionCurve> curve;
    if (!curveOutput.empty() || (resultOutputs && resultOutputsReadTheCurve)) {
      curve = ComputeRarefactionCurve(table_);
      if (!curveOutput.empty()) {
        for (const std::string& warning : curve->Warnings) ui_.ShowWarning("curve: " + warning);
      }
    } else if (!tableOutputs.empty()) {
      curve = ComputeRarefactionCurve(table_, table_.RarefactionSize);
    }
    WriteReport(results, OutputFileName, [this](const std::string& line) { ui_.ShowWait(line); });
    WriteTableFiles(results, tableOutputs,
                    {InputFileName, warnings, jackknifeTotals ? &*jackknifeTotals : nullptr,
                     bootstrapSummary ? &*bootstrapSummary : nullptr, curve ? &*curve : nullptr});
    if (!curveOutput.empty()) WriteCurve(*curve, curveOutput, InputFileName);
    if (resultOutputs) resultOutputs(table_, results, resultOutputsReadTheCurve ? &*curve : nullptr);
  } catch (const std::bad_alloc&) {
    // The allocator's own text says little: the documented message instead.
    return Fail(EOutOfMemory("Out of memory"));
  } catch (const std::exception& failure) {
    return Fail(failure);
  }
  Notify(RowOf(RunOutcome::Completed), nullptr);
  return {RunOutcome::Completed, ""};
}

}  // namespace vantrel
