// Total rarefied richness with each population left out, modelled from the
// mean frequencies of the other populations scaled to their total size, and
// its split into a within-population and a differentiation part.
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

// Builds, for each population p left out, a chain of tables: mean frequencies of the others,
// scaled by their total size to whole allele totals, then absence probabilities, whose complements
// add up to a richness. WriteRichnessChanges sets that richness against the full one. Counts must
// already hold frequencies, and Pb, RS and Pbt must be filled, before this stage runs.
Rtens4 MeanFrequencyWithout(const AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  Rtens4 mean(static_cast<std::size_t>(nbAll) + 1, static_cast<std::size_t>(nbPop) + 1);
  for (int32_t a = 1; a <= nbAll; ++a) {
    const double* frequency = data.Counts[a];
    double* row = mean[a];
    for (int32_t p = 1; p <= nbPop; ++p) {
      for (int32_t q = 1; q <= nbPop; ++q) {
        if (q == p) continue;
        // Each frequency is divided before it is added, and the sum passes through Store at every
        // step; dividing once at the end could change the last bits. With a single population this
        // line is never reached.
        row[p] = Store(Extended{frequency[q]} / (nbPop - 1) + row[p]);
      }
    }
  }
  return mean;
}

RichnessWithout ComputeRichnessWithout(const AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop, n = data.RarefactionSize;
  const std::size_t alleles = static_cast<std::size_t>(nbAll) + 1;
  const std::size_t populations = static_cast<std::size_t>(nbPop) + 1;
  RichnessWithout work{MeanFrequencyWithout(data), Rtens3(populations),
                       Itens4(alleles, populations), Rtens4(alleles, populations),
                       Rtens3(populations)};
  const Rtens4& meanFreqWithout = work.MeanFreqWithout;
  Rtens3& tot2 = work.Tot2;
  Itens4& alleleTotalWithout = work.AlleleTotalWithout;
  Rtens4& absentProbWithout = work.AbsentProbWithout;
  Rtens3& pbtWithout = work.PbtWithout;

  for (int32_t p = 1; p <= nbPop; ++p) tot2[p] = Store(Extended(data.Tot) - data.N[p]);
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) {
      // The mean weighs populations equally whatever their size, so this is a modelled total, not
      // the remaining count. Samples of 10 and 30 genes with frequencies 1 and 0 give 0.5 * 40 =
      // 20, though only 10 copies were counted.
      alleleTotalWithout[a][p] =
          RoundToInt32(Extended{meanFreqWithout[a][p]} * tot2[p], "AlleleTotalWithout");
    }
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      absentProbWithout[a][p] =
          AbsenceProbability(tot2[p], alleleTotalWithout[a][p], n, kPoolWithoutTags);
    }
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      pbtWithout[p] = Store((Extended{pbtWithout[p]} + 1) - absentProbWithout[a][p]);
    }
  }
  return work;
}

void WriteRichnessChanges(AnalysisData& data, const Rtens3& pbtWithout) {
  const int32_t nbPop = data.NbPop;
  for (int32_t p = 1; p <= nbPop; ++p) {
    const Extended pbtLessOne = Extended{data.Pbt} - 1;
    data.Crt[p] = Store(Divide(Extended{data.Pbt} - pbtWithout[p], pbtLessOne));
    data.Crs[p] = Store(Divide((Extended{data.Pb[p]} - data.RS) / (nbPop - 1), pbtLessOne));
    data.Crd[p] = Store(Extended{data.Crt[p]} - data.Crs[p]);
  }
}

void RarefyWithoutPopulation(AnalysisData& data) {
  WriteRichnessChanges(data, ComputeRichnessWithout(data).PbtWithout);
}

}  // namespace vantrel
