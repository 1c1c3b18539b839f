// Appending a text to the output file under the end-of-text mark rule.
#pragma once

#include <string>

namespace vantrel {

// Appends text to the file at path, creating the file when it does not
// exist. When a byte 26 (end-of-text mark) stands among the last 128 bytes,
// the text replaces the first such byte and everything after it. On any
// failure the file is left as it was (a file created here is removed) and
// EInOutError is raised.
void AppendToFile(const std::string& path, const std::string& text);

}  // namespace vantrel
