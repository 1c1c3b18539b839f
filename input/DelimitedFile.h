// Reader of a delimited count table, as R's write.csv and write.table and
// spreadsheets' CSV exports write one: a header row of names, then one row
// per population (or per allele when transposed) holding its name and one
// count per header name. Separator comma, tab or semicolon (found from the
// header row unless forced); RFC 4180 quoting; UTF-8 with or without a
// byte-order mark; LF, CR LF or CR line ends; trailing empty lines ignored.
// Counts are read with the native reader's number grammar (ParseCount), so
// the same text gives the same double in both formats. Columns in messages
// count characters (UTF-8 code points) from 1.
#pragma once

#include <string>
#include <string_view>

#include "base/Table.h"
#include "input/ReadOptions.h"

namespace vantrel {

// Reads the bytes of a delimited table; name stands for the file in every
// message. The rarefaction size is options.rarefactionSize, or else the
// smallest population sample size rounded down to a whole number (a
// population's sample size being the sum of its counts, added in allele
// order as the analysis adds them), which a notice of the table states.
// Raises EMalformedInput naming file:line:column for anything that is not
// such a table, ETooFewPopulations for fewer than three populations,
// EOutOfMemory for a table beyond the machine. A population or allele whose
// counts are all 0 gives a warning.
InputTable ReadDelimitedBytes(std::string_view bytes, const std::string& name,
                              const ReadOptions& options);

}  // namespace vantrel
