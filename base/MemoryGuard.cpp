#include "base/MemoryGuard.h"

#include <unistd.h>

#include <string>

#include "base/Errors.h"

namespace vantrel {

long double MachineMemory() {
  return static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
}

void EnsureMemoryFor(long double bytes, int32_t nbAll, int32_t nbPop, const std::string& work) {
  if (nbAll < -1) {
    throw EOutOfMemory("Out of memory: a table of " + std::to_string(nbAll) +
                       " alleles cannot be allocated");
  }
  const long double available = MachineMemory();
  if (bytes > available) {
    throw EOutOfMemory("Out of memory: " + (work.empty() ? "" : work + " of ") + std::to_string(nbAll) +
                       " alleles by " + std::to_string(nbPop) + " populations need about " +
                       std::to_string(static_cast<unsigned long long>(bytes / (1 << 20))) +
                       " MiB, more than this machine's " +
                       std::to_string(static_cast<unsigned long long>(available / (1 << 20))) +
                       " MiB");
  }
}

void EnsureTableFits(int32_t nbAll, int32_t nbPop) {
  EnsureMemoryFor((nbAll + 1.0L) * (nbPop + 1.0L) * sizeof(double), nbAll, nbPop);
}

}  // namespace vantrel
