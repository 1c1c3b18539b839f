// The plain-text report of one run, appended to the output file. The whole
// text is built before the file is touched, so a failure while building it
// appends nothing; a failure while writing puts the file back as it was.
// Lines end with CR LF; the title line starts with a TAB and carries one
// extra CR before its line end.
#pragma once

#include <string>

#include "analysis/AnalysisData.h"
#include "report/AppendFile.h"
#include "report/StatusText.h"

namespace vantrel {

// The complete report text for the results in data. Raises EInvalidOp when a
// VarHk is negative (its square root is printed).
std::string ReportText(const AnalysisData& data);

// Appends the report to the output file (AppendFile.h; a wait for another
// run's lock is shown with ShowNotice), then adds "Analysis Complete" to
// the status text.
void WriteReport(const AnalysisData& data, const std::string& path, StatusText& status);

}  // namespace vantrel
