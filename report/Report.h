// The plain-text report of one run, appended to the output file. The whole
// text is built before the file is touched, so a failure while building it
// appends nothing; a failure while writing cuts the file back to what it was.
// Lines end with CR LF; the title line starts with a TAB and carries one
// extra CR before its line end.
#pragma once

#include <string>

#include "analysis/Results.h"

namespace vantrel {

// The complete report text for the results of one run. Raises EInvalidOp
// when a VarHk is negative (its square root is printed).
std::string ReportText(const Results& results);

// Appends text to the file at path, creating the file when it does not
// exist. When a byte 26 (end-of-text mark) stands among the last 128 bytes,
// the text replaces the first such byte and everything after it. On any
// failure the file is left as it was (a file created here is removed) and
// EInOutError is raised.
void AppendToFile(const std::string& path, const std::string& text);

// Appends the report of these results to the file at path.
void WriteReport(const Results& results, const std::string& path);

}  // namespace vantrel
