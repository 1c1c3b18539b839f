// Bytes with a meaning of their own in the text files the program reads
// and appends to.
#pragma once

#include <string_view>

namespace vantrel {

// The UTF-8 byte-order mark that may open a text file; it is skipped.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The end-of-text mark (Ctrl-Z): it ends an input file's data, and a report
// appended to a file that holds one near its end replaces it.
inline constexpr char kEndOfText = 26;

}  // namespace vantrel
