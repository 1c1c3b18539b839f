// Sampling variance of each population's gene diversity Hk, in the literal
// loop (population by population) and in its fast form, which walks the
// allele-major frequencies row by row, populations side by side.
#include "analysis/FastStages.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"
#include "base/Arithmetic.h"

namespace vantrel {
namespace {

// VarHk of every population from its sums of squares and cubes.
void VarianceFromSums(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    const Extended n = data.N[p], s2 = data.SumP2[p], s3 = data.SumP3[p];
    const Extended a = (s2 * s2) * (3 - 2 * n);
    const Extended b = ((n - 2) * 2) * s3;
    const Extended t = (a + b) + s2;
    const Extended d = Divide(2, (n - 1) * n);
    data.VarHk[p] = Store(t * d);
  }
}

}  // namespace

void ComputeHkVariance(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      const Extended x = data.Counts[a][p];
      data.SumP3[p] = Store((x * x) * x + data.SumP3[p]);
    }
  }
  VarianceFromSums(data);
}

// Each SumP3[p] takes the same additions in the same allele order. The
// frequencies are finite doubles, whose cubes and sums stay finite in the
// extended type, so the only failure of those sums is an overflow in the
// rounding to double, the same wherever it happens.
void FastComputeHkVariance(AnalysisData& data) {
  ParallelFor(1, int64_t{data.NbPop} + 1, 512, [&](int64_t begin, int64_t end) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      const double* row = data.Counts[a];
      for (int64_t p = begin; p < end; ++p) {
        const Extended x = row[p];
        data.SumP3[p] = Store((x * x) * x + data.SumP3[p]);
      }
    }
  });
  VarianceFromSums(data);
}

}  // namespace vantrel
