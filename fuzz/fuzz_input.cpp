// Fuzzes the input reader: any bytes must either read into a consistent table
// or fail with one of the program's own failure types.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  using namespace vantrel;
  const auto header = fuzzing::PeekHeader(bytes, size);
  if (header && !fuzzing::WithinBudget(*header)) return -1;
  const fuzzing::MemoryFile file(bytes, size);
  InputTable data;
  try {
    data = ReadInputFile(file.Path());
  } catch (const Exception&) {
    return 0;
  }
  // A successful read: the header as peeked, a table of the stated size and
  // only finite counts.
  if (!header || header->nbAll != data.NbAll || header->nbPop != data.NbPop ||
      header->rarefactionSize != data.RarefactionSize || data.NbPop <= 2) {
    std::abort();
  }
  if (data.Counts.Rows() != static_cast<std::size_t>(data.NbAll) + 1 ||
      data.Counts.Cols() != static_cast<std::size_t>(data.NbPop) + 1) {
    std::abort();
  }
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    for (int32_t p = 1; p <= data.NbPop; ++p) {
      if (!std::isfinite(data.Counts[a][p])) std::abort();
    }
  }
  return 0;
}
