// Rarefied allelic richness of each population and of the pooled sample: the
// expected number of distinct alleles in a subsample of n genes drawn without
// replacement.
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

double AbsenceProbability(double size, Extended taken, int32_t n, const RarefactionTags& tags) {
  if (Extended(n) > Extended{size} - taken) return 0;  // fewer than n genes carry other alleles
  if (size == 0) throw EOutOfRange(tags.zeroSize);
  double absent = Store(Divide(Extended{size} - taken, size));
  // The steps left cannot change a product that is exactly 0 while every
  // factor left is positive, nor one whose factors are all x / x because the
  // genes taken vanish beside the size; they cannot raise either.
  const bool factorsPositive = Extended{size} - (Extended(n) - 1) > 0;
  const bool factorsOne = Extended{size} - taken == size;
  for (int32_t k = 1; k < n; ++k) {
    if ((absent == 0 && factorsPositive) || factorsOne) break;
    if (Extended{size} - k == 0) throw EOutOfRange(tags.zeroDivisor);
    absent = Store(Divide(((Extended{size} - taken) - k) * absent, Extended{size} - k));
  }
  return absent;
}

void SumPopulationRichness(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.Pb[p] = Store((1 - Extended{data.AbsentProb[a][p]}) + data.Pb[p]);
    }
  }
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    data.RS = Store(Extended{data.Pb[p]} / data.NbPop + data.RS);
  }
}

void RarefyPopulations(AnalysisData& data) {
  data.RS = 0;
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.AbsentProb[a][p] =
          AbsenceProbability(data.N[p], data.Counts[a][p], data.RarefactionSize, kPopulationTags);
    }
  }
  SumPopulationRichness(data);
}

double PooledAbsenceProbability(int32_t tot, int32_t alleleTotal, int32_t n) {
  const int32_t others = SubtractInt32(tot, alleleTotal, "Tot - AlleleTotal");
  if (others < n) return 0;
  double absent = Store(Divide(others, tot));
  // As for a population: a zero product among positive factors, or an
  // allele with no genes (every factor x / x), is final.
  for (int32_t k = 1; k < n; ++k) {
    if ((absent == 0 && tot > n - 1) || others == tot) break;
    absent = Store(Divide(Extended(SubtractInt32(others, k, "Tot - AlleleTotal - k")) * absent,
                          SubtractInt32(tot, k, "Tot - k")));
  }
  return absent;
}

void RarefyTotal(AnalysisData& data) {
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    data.AbsentProbTot[a] =
        PooledAbsenceProbability(data.Tot, data.AlleleTotal[a], data.RarefactionSize);
  }
  SumPooledRichness(data);
}

void SumPooledRichness(AnalysisData& data) {
  data.Pbt = 0;
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    data.Pbt = Store((Extended{data.Pbt} + 1) - data.AbsentProbTot[a]);
  }
  if (Extended{data.Pbt} - 1 == 0) throw EOutOfRange("Pbt");
  data.RST = Store(Divide(Extended{data.Pbt} - data.RS, Extended{data.Pbt} - 1));
}

}  // namespace vantrel
