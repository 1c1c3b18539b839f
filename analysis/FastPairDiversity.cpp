// Each population against the pool of the others, fast. The sums over the
// alleles of f[a][p] * MeanFreqWithout[a][p] are taken while the mean
// frequencies without p exist (they are dropped before the pair identities
// of the gene diversity stage are built, which keeps the peak of a run
// low); the stage then goes on from these sums exactly as
// ComputePairDiversityFrom does. Each sum is the literal one, addition for
// addition, without the check of each step: a sum that overflows stays an
// infinity or a not-a-number to its end, and then the whole stage is done
// literally, which raises where the literal loop does.
#include <algorithm>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"

namespace vantrel {

Rtens3 FastPoolIdentitySums(const AnalysisData& data, const Rtens4& meanFreqWithout) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  Rtens3 sums(static_cast<std::size_t>(nbPop) + 1);
  // Blocks of 64 populations: each row of the matrices is read a cache line
  // at a time, and each block's sums stay in its own buffer.
  ParallelFor(1, int64_t{nbPop} + 1, 64, [&](int64_t begin, int64_t end) {
    std::vector<double> local(static_cast<std::size_t>(end - begin), 0.0);
    for (int32_t a = 1; a <= nbAll; ++a) {
      const double* frequency = data.Counts[a];
      const double* mean = meanFreqWithout[a];
      for (int64_t p = begin; p < end; ++p) {
        double& sum = local[static_cast<std::size_t>(p - begin)];
        sum = static_cast<double>(Extended{frequency[p]} * mean[p] + sum);
      }
    }
    std::copy(local.begin(), local.end(), sums.begin() + begin);
  });
  return sums;
}

void FastComputePairDiversity(AnalysisData& data, const Rtens3& poolIdentitySums) {
  const int32_t nbPop = data.NbPop;
  if (!AllFinite(poolIdentitySums.data(), poolIdentitySums.size())) {
    ComputePairDiversity(data);  // raises where a sum overflows
    return;
  }
  const Extended n = nbPop;
  for (int32_t p = 1; p <= nbPop; ++p) data.DHs[p] = 0;
  for (int32_t p = 1; p <= nbPop; ++p) data.DHt[p] = Store(1 - Extended{poolIdentitySums[p]});
  for (int32_t p = 1; p <= nbPop; ++p) {
    if (data.DHt[p] == 0) throw EOutOfRange("DHtkk");
  }
  // Each DHs[p] is its own sum: blocks of populations on separate threads,
  // the sums of a block side by side in a local buffer, each taking its
  // terms in q order, unchecked: when one overflows, the literal stage runs
  // and raises where it does.
  ParallelFor(1, int64_t{nbPop} + 1, 64, [&](int64_t begin, int64_t end) {
    std::vector<double> local(static_cast<std::size_t>(end - begin), 0.0);
    for (int32_t q = 1; q <= nbPop; ++q) {
      const double other = data.Hk[q];
      for (int64_t p = begin; p < end; ++p) {
        if (p == q) continue;
        double& sum = local[static_cast<std::size_t>(p - begin)];
        sum = static_cast<double>(((Extended{data.Hk[p]} + other) / 2) / (n - 1) + sum);
      }
    }
    std::copy(local.begin(), local.end(), data.DHs.begin() + begin);
  });
  if (!AllFinite(data.DHs.data() + 1, static_cast<std::size_t>(nbPop))) {
    ComputePairDiversity(data);  // raises where a sum overflows
    return;
  }
  for (int32_t p = 1; p <= nbPop; ++p) {
    data.DGst[p] = Store(1 - Extended{data.DHs[p]} / data.DHt[p]);
  }
}

}  // namespace vantrel
