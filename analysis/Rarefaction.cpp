// Rarefied allelic richness of each population and of the pooled sample: the
// expected number of distinct alleles in a subsample of n genes drawn without
// replacement.
#include "analysis/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

void RarefyPopulations(AnalysisData& data) {
  const int32_t n = data.RarefactionSize;
  data.RS = 0;
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    const double size = data.N[p];
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      const double count = data.Counts[a][p];
      if (Extended(n) > Extended{size} - count) {
        data.AbsentProb[a][p] = 0;  // fewer than n genes carry other alleles
        continue;
      }
      if (size == 0) throw EOutOfRange("Nkk");
      double absent = Store(Divide(Extended{size} - count, size));
      for (int32_t k = 1; k < n; ++k) {
        // Every step left keeps the value: zero when every factor left is
        // positive, one when the count vanishes beside the size (each factor
        // is then exactly 1).
        if ((absent == 0 && Extended{size} - (n - 1) > 0) || Extended{size} - count == size) break;
        if (Extended{size} - k == 0) throw EOutOfRange("Nkkj");
        absent = Store(Divide(((Extended{size} - count) - k) * absent, Extended{size} - k));
      }
      data.AbsentProb[a][p] = absent;
    }
  }
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.Pb[p] = Store((1 - Extended{data.AbsentProb[a][p]}) + data.Pb[p]);
    }
  }
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    data.RS = Store(Extended{data.Pb[p]} / data.NbPop + data.RS);
  }
}

void RarefyTotal(AnalysisData& data) {
  const int32_t n = data.RarefactionSize, tot = data.Tot;
  data.Pbt = 0;
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    const int32_t others = SubtractInt32(tot, data.AlleleTotal[a], "Tot - AlleleTotal");
    if (others < n) {
      data.AbsentProbTot[a] = 0;
      continue;
    }
    double absent = Store(Divide(others, tot));
    for (int32_t k = 1; k < n; ++k) {
      // Every step left keeps the value: zero when every factor left is
      // positive, one when no gene carries the allele (each factor is 1).
      if ((absent == 0 && tot > n - 1) || others == tot) break;
      absent = Store(Divide(Extended(SubtractInt32(others, k, "Tot - AlleleTotal - k")) * absent,
                            SubtractInt32(tot, k, "Tot - k")));
    }
    data.AbsentProbTot[a] = absent;
  }
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    data.Pbt = Store((Extended{data.Pbt} + 1) - data.AbsentProbTot[a]);
  }
  if (Extended{data.Pbt} - 1 == 0) throw EOutOfRange("Pbt");
  data.RST = Store(Divide(Extended{data.Pbt} - data.RS, Extended{data.Pbt} - 1));
}

}  // namespace vantrel
