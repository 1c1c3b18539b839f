// The statistics that the machine-readable outputs give, under the names
// they use there: the totals and the per-population values of a run, each
// read from the results (Hk_se, the square root of VarHk, is the only one
// formed here, rounded once to double; a negative VarHk raises EInvalidOp,
// as in the report). The exports and the intervals walk
// these two lists, so both always cover the same statistics.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/Results.h"

namespace vantrel {

struct TotalStatistic {
  const char* name;
  double (*of)(const Results&);
};

struct PopulationStatistic {
  const char* name;
  double (*of)(const Results&, int32_t p);
};

extern const std::array<TotalStatistic, 11> kTotalStatistics;
extern const std::array<PopulationStatistic, 15> kPopulationStatistics;

}  // namespace vantrel
