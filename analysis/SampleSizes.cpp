// Sample sizes, allele totals and the turn from counts to frequencies.
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

void ComputeSampleSizes(AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  for (int32_t p = 1; p <= nbPop; ++p) data.NAll[p] = nbAll;
  for (int32_t a = 1; a <= nbAll; ++a) data.AlleleTotal[a] = 0;
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      const double count = data.Counts[a][p];
      data.N[p] = Store(Extended{data.N[p]} + count);
      if (count == 0) data.NAll[p] = Store(Extended{data.NAll[p]} - 1);
    }
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      data.Tot = AddInt32(data.Tot, RoundToInt32(data.Counts[a][p], "Tot"), "Tot");
    }
  }
  if (data.Tot == 0) throw EOutOfRange("Tot");
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      data.AlleleTotal[a] =
          AddInt32(data.AlleleTotal[a], RoundToInt32(data.Counts[a][p], "AlleleTotal"), "AlleleTotal");
    }
  }
}

void CountsToFrequencies(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.Counts[a][p] = Store(Divide(data.Counts[a][p], data.N[p]));
    }
  }
}

}  // namespace vantrel
