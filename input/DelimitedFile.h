// Reader of a delimited count table, as R's write.csv, write.csv2 and
// write.table and spreadsheets' CSV exports write one: a header row of
// names, then one row per population (or per allele when transposed)
// holding its name and one count per header name; or a long table, one row
// per population, allele and count. Separator comma, tab, semicolon or runs
// of spaces (found from the header row unless forced); a header one cell
// short of the rows names no row-name column (R's convention); RFC 4180
// quoting; UTF-8 with or without a byte-order mark; LF, CR LF or CR line
// ends; trailing empty lines ignored. Counts are read with the native
// reader's number grammar (ParseCount), a decimal comma taken for a point
// where the separator is a semicolon, so the same number gives the same
// double in both formats. Columns in messages count characters (UTF-8 code
// points) from 1.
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
// such a table (a spreadsheet file too), ETooFewPopulations for fewer than
// three populations, ETooFewGenes for a population of no gene or one,
// EOutOfMemory for a table beyond the machine. Warnings: an allele whose
// counts are all 0, counts that are not whole, a first column of numbers
// read as names.
InputTable ReadDelimitedBytes(std::string_view bytes, const std::string& name,
                              const ReadOptions& options);

}  // namespace vantrel
