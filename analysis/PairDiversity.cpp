// Each population against the pool of all the others: DHt, DHs and DGst.
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

void ComputePairDiversity(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) data.DHs[p] = data.DHt[p] = 0;
  ComputePairDiversityFrom(data, MeanFrequencyWithout(data));
}

void ComputePairDiversityFrom(AnalysisData& data, const Rtens4& meanFreqWithout) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  for (int32_t p = 1; p <= nbPop; ++p) data.DHs[p] = data.DHt[p] = 0;
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      // Holds a plain sum of products until the subtraction below; each step rounds to double, so
      // the allele order can change the last bits.
      data.DHt[p] = Store(Extended{data.Counts[a][p]} * meanFreqWithout[a][p] + data.DHt[p]);
    }
  }
  for (int32_t p = 1; p <= nbPop; ++p) data.DHt[p] = Store(1 - Extended{data.DHt[p]});
  for (int32_t p = 1; p <= nbPop; ++p) {
    // Stops before DHt divides below; the sum reaches 1, for example, when p and the others all
    // carry one same allele.
    if (data.DHt[p] == 0) throw EOutOfRange("DHtkk");
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t q = 1; q <= nbPop; ++q) {
      if (q == p) continue;
      // Averages the pair means over the other populations: with Hk 0.2, 0.4 and 0.6, population 1
      // gets 0.3 / 2 + 0.4 / 2 = 0.35.
      data.DHs[p] = Store(((Extended{data.Hk[p]} + data.Hk[q]) / 2) / (n - 1) + data.DHs[p]);
    }
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    data.DGst[p] = Store(1 - Extended{data.DHs[p]} / data.DHt[p]);
  }
}

}  // namespace vantrel
