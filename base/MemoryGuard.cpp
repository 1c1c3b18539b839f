// The memory guard; the machine's memory from sysconf, or on Windows from
// GlobalMemoryStatusEx.
#include "base/MemoryGuard.h"

#ifdef _WIN32
#include "base/WindowsApi.h"
#else
#include <unistd.h>
#endif

#include <string>

#include "base/Errors.h"

namespace vantrel {

double MachineMemory() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the structure's size is set beforehand.
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  return static_cast<double>(status.ullTotalPhys);
#else
  // Each factor becomes a double before the product, so the multiplication cannot overflow a long.
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
#endif
}

void EnsureMemoryFor(double bytes, int32_t nbAll, int32_t nbPop, const std::string& work) {
  // A count of -1 passes, because EnsureTableFits sizes the table by nbAll + 1, which is then
  // zero.
  if (nbAll < -1) {
    throw EOutOfMemory("Out of memory: a table of " + std::to_string(nbAll) +
                       " alleles cannot be allocated");
  }
  const double available = MachineMemory();
  // A need exactly equal to the memory passes. The message cuts both figures down to whole MiB, so
  // the two can read the same when they differ by less than one.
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
  // Adding 1.0 moves the sum to double, so large counts cannot overflow int32_t. For 999 alleles
  // and 99 populations it is 1000 * 100 * 8 = 800000 bytes.
  EnsureMemoryFor((nbAll + 1.0) * (nbPop + 1.0) * 8, nbAll, nbPop);
}

}  // namespace vantrel
