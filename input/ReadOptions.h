// How a table file is to be read: its format (native or delimited, found
// from the file unless forced), and for delimited tables the separator,
// the orientation and the rarefaction size.
#pragma once

#include <cstdint>
#include <optional>

namespace vantrel {

enum class TableFormat { Detect, Native, Delimited };

struct ReadOptions {
  TableFormat format = TableFormat::Detect;
  // Delimited tables only.
  std::optional<char> separator;  // found from the header row unless set
  bool transpose = false;         // alleles in rows, populations in columns
  std::optional<int32_t> rarefactionSize;  // the smallest sample size unless set
};

}  // namespace vantrel
