// Reader of the input data file: three header integers (NbAll, NbPop,
// RarefactionSize), then NbAll real counts per population. Values are runs of
// non-blank bytes; a byte 26 (Ctrl-Z) or the end of the file ends the data,
// and a value missing there reads as 0. After the header and after each
// population's last count the rest of the line is skipped (a CR, a CR LF or
// a LF ends a line). Only NbPop > 2 is checked. What the read leaves out is
// only noticed, as the table's warnings: numbers after a population's last
// count on its line, lines of numbers after the last population.
#pragma once

#include <string>
#include <string_view>

#include "base/FileDescriptor.h"
#include "base/Table.h"

namespace vantrel {

// Reads the file at path into a table. Raises EFichierEntreeEronne when the file
// cannot be opened, ETooFewPopulations (an EOutOfRange "n") when NbPop <= 2, EMalformedInput for a
// value that is not a number, EOutOfMemory for sizes beyond the machine.
InputTable ReadInputFile(const std::string& path);

// The same read of a file already open, whose first bytes, start, were read
// from it already (to tell its format): a pipe is read once, a large file
// in blocks.
InputTable ReadInputRest(FileDescriptor file, std::string_view start, const std::string& path);

// The same read of bytes already in memory (standard input); name stands
// for the file in the warnings.
InputTable ReadInputBytes(std::string_view bytes, const std::string& name);

// The value rules, exposed for tests: a header integer (decimal, or
// hexadecimal after "$", "x", "X", "0x", "0X") and a count. An empty token
// reads as 0; anything else that does not fit the grammar raises
// EMalformedInput.
int32_t ParseHeaderInteger(std::string_view token);
double ParseCount(std::string_view token);

}  // namespace vantrel
