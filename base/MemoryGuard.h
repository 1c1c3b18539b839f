// The memory guard: refuses, before anything is allocated, a piece of work
// whose estimated need is beyond the machine's physical memory, with a
// message that states the need. Estimates only: what the guard lets through
// may still meet a real allocation failure, which is reported alike.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The machine's physical memory in bytes. Needs and memory are estimates in
// double, the same on every platform whatever its long double.
double MachineMemory();

// Raises EOutOfMemory when bytes exceed the machine's physical memory; the
// message names the work, when given ("1000 bootstrap replicates"), and the
// table's sizes. Negative sizes below -1 cannot be allocated at all.
void EnsureMemoryFor(double bytes, int32_t nbAll, int32_t nbPop, const std::string& work = "");

// The table of counts itself, as a reader allocates it.
void EnsureTableFits(int32_t nbAll, int32_t nbPop);

}  // namespace vantrel
