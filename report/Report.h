// The plain-text report of one run, appended to the output file. The whole
// text is built before the file is touched, so a failure while building it
// appends nothing; a failure while writing puts the file back as it was.
// Lines end with CR LF; the title line starts with a TAB and carries one
// extra CR before its line end.
#pragma once

#include <string>
#include <utility>

#include "analysis/Output.h"
#include "analysis/Results.h"
#include "report/AppendFile.h"

namespace vantrel {

// The complete report text for the results of one run. Raises EInvalidOp
// when a VarHk is negative (its square root is printed).
std::string ReportText(const Results& results);

// Appends the report of these results to the file at path (AppendFile.h);
// a wait for another run's lock is told through onWait, a report written
// without a journal through onWarning.
void WriteReport(const Results& results, const std::string& path, const WaitNotice& onWait = {},
                 const WarningNotice& onWarning = {});

// The report as an output of a run: appended to the file at path.
class ReportOutput final : public Output {
 public:
  explicit ReportOutput(std::string path) : path_(std::move(path)) {}
  void Write(const RunProducts& products, const OutputNotes& notes) const override;
  std::vector<std::string> Paths() const override { return {path_}; }
  std::string Use() const override { return "the report"; }
  bool Appends() const override { return true; }

 private:
  std::string path_;
};

}  // namespace vantrel
