// How a table file is to be read: its format (native or delimited, found
// from the file unless forced), for delimited tables the separator, the
// layout (wide or long), the orientation and the names column, and the
// rarefaction size.
#pragma once

#include <cstdint>
#include <optional>

namespace vantrel {

enum class TableFormat { Detect, Native, Delimited };

// Whether a delimited table's first column names its rows: found from the
// table unless set (an empty corner cell, or a header one cell short of the
// rows, means names).
enum class NamesColumn { Detect, First, None };

// The separator that stands for runs of spaces and tabs (R's write.table).
inline constexpr char kWhitespace = ' ';

struct ReadOptions {
  TableFormat format = TableFormat::Detect;
  // Delimited tables only.
  std::optional<char> separator;  // found from the header row unless set
  bool transpose = false;         // alleles in rows, populations in columns
  bool longForm = false;          // rows of population, allele, count (else found)
  NamesColumn names = NamesColumn::Detect;
  // The smallest sample size of a delimited table unless set; a native
  // file's own unless set, with a notice that it is overridden.
  std::optional<int32_t> rarefactionSize;
};

}  // namespace vantrel
