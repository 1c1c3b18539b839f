// The one way a table file is read: the format is forced by the options or
// found from the first bytes of the file by one rule (kFormatRule, which
// --help prints), then the native or the delimited reader reads it. The
// path "-" reads standard input, taken whole before the rule looks at it.
#pragma once

#include <string>
#include <string_view>

#include "base/Table.h"
#include "input/ReadOptions.h"

namespace vantrel {

// The rule that tells native files from delimited tables, as the user reads it.
extern const char* const kFormatRule;

// The format that the rule gives for a file beginning with these bytes
// (the first five bytes are enough).
TableFormat DetectFormat(std::string_view start);

// The name that messages give the input: the path as given, or
// "(standard input)" for "-".
std::string InputName(const std::string& path);

// Reads the table at path (or standard input for "-"). Raises what the
// reader of its format raises; EFichierEntreeEronne when the file cannot be
// opened.
InputTable ReadTable(const std::string& path, const ReadOptions& options);

}  // namespace vantrel
