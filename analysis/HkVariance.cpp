// Sampling variance of each population's gene diversity Hk.
#include "base/Arithmetic.h"
#include "analysis/Stages.h"

namespace vantrel {

void ComputeHkVariance(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      const Extended x = data.Counts[a][p];
      data.SumP3[p] = Store((x * x) * x + data.SumP3[p]);
    }
  }
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    const Extended n = data.N[p], s2 = data.SumP2[p], s3 = data.SumP3[p];
    const Extended a = (s2 * s2) * (3 - 2 * n);
    const Extended b = ((n - 2) * 2) * s3;
    const Extended t = (a + b) + s2;
    const Extended d = Divide(2, (n - 1) * n);
    data.VarHk[p] = Store(t * d);
  }
}

}  // namespace vantrel
