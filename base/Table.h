// InputTable: what a reader gives, whatever the file format: the sizes, the
// rarefaction size and the counts as read, indexed [allele][population] from
// 1, with the population and allele names where the file has them. Nothing
// in a run changes a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Arrays.h"
#include "base/Shown.h"

namespace vantrel {

struct InputTable {
  int32_t NbAll = 0;
  int32_t NbPop = 0;
  int32_t RarefactionSize = 0;
  Rtens4 Counts;  // [allele][population], row 0 and column 0 unused
  // Index 0 unused, like the other vectors; empty when the file names none
  // (a native file), in which case a population's name is its number.
  std::vector<std::string> PopulationNames;
  std::vector<std::string> AlleleNames;
  // The line of the file where each population starts (index 0 unused; 0
  // for a population the file does not reach), for messages about it.
  std::vector<int64_t> PopulationLines;
  // What the reader noticed without failing (e.g. more values on a line than
  // the header announces), each naming the file and line.
  std::vector<std::string> Warnings;
  // What the reader chose where the file says nothing (the rarefaction size
  // of a delimited table), each naming the file.
  std::vector<std::string> Notices;
  // The SHA-256 of every byte of the input as read (base/Sha256.h), as
  // sha256sum prints it; empty for a table that was not read from a file.
  std::string InputSha256;
};

// The name of population or allele `index` in one of those lists, or its
// number when the file names none.
inline std::string NameOrNumber(const std::vector<std::string>& names, int32_t index) {
  return static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                        : std::to_string(index);
}

// The same as messages show it: the name quoted and escaped
// (base/Shown.h), or the number.
inline std::string ShownNameOrNumber(const std::vector<std::string>& names, int32_t index) {
  return static_cast<std::size_t>(index) < names.size() ? ShownName(names[static_cast<std::size_t>(index)])
                                                        : std::to_string(index);
}

}  // namespace vantrel
