// Results: every value that one run stores, as plain values that outlive the
// run: the sizes, the totals, and the vectors over populations and alleles.
// The report and every export read these and nothing else. The field lists
// below name each stored vector once: the working area is sized from them
// and the comparison of the two engines walks them, so a vector added to a
// list is covered there. The totals and the statistics that outputs give
// are listed once, under the names the outputs use, in
// analysis/Statistics.h; the exports, the intervals and the comparison of
// the engines walk that list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Arrays.h"

namespace vantrel {

struct Results {
  int32_t NbAll = 0;
  int32_t NbPop = 0;
  int32_t RarefactionSize = 0;
  int32_t Tot = 0;
  double MeanN = 0, HarmonicN = 0, hS = 0, hT = 0, Gst = 0, RS = 0, Pbt = 0, RST = 0;

  // Over populations, index 0 unused.
  Rtens3 N, NAll, SumP2, SumP3, Hk, VarHk, Pb, DHs, DHt, DGst, HsWithout, HtWithout, Ct, Cs, Cd,
      Crt, Crs, Crd;
  // Over alleles, index 0 unused.
  Rtens1 AbsentProbTot;
  Itens1 AlleleTotal;

  // A population's name as given in the input, or its number when the input
  // names none.
  std::vector<std::string> PopulationNames;
};

template <typename T>
struct ResultField {
  const char* name;
  T Results::*member;
};

inline constexpr ResultField<Rtens3> kPopulationFields[] = {
    {"N", &Results::N},         {"NAll", &Results::NAll},
    {"SumP2", &Results::SumP2}, {"SumP3", &Results::SumP3},
    {"Hk", &Results::Hk},       {"VarHk", &Results::VarHk},
    {"Pb", &Results::Pb},       {"DHs", &Results::DHs},
    {"DHt", &Results::DHt},     {"DGst", &Results::DGst},
    {"HsWithout", &Results::HsWithout}, {"HtWithout", &Results::HtWithout},
    {"Ct", &Results::Ct},       {"Cs", &Results::Cs},
    {"Cd", &Results::Cd},       {"Crt", &Results::Crt},
    {"Crs", &Results::Crs},     {"Crd", &Results::Crd},
};

inline constexpr ResultField<Rtens1> kAlleleFields[] = {
    {"AbsentProbTot", &Results::AbsentProbTot},
};

inline constexpr ResultField<Itens1> kAlleleIntegerFields[] = {
    {"AlleleTotal", &Results::AlleleTotal},
};

}  // namespace vantrel
