// Mean frequency of each allele over the populations other than p, for every
// p at once. For one allele, the sums of all p share their terms: the terms
// of the populations where the allele is absent are zeros, which change no
// sum, so every p where it is absent gets the same full sum, and the sum of a
// p where it is present is the running sum up to just before p, continued
// with the terms after p.
//
// Skipping a zero term is exact except for the sign of a zero sum: a sum
// that has come to -0 (a tiny negative sum rounded to zero) turns +0 when
// the literal loop adds a +0 term, and a skipped term cannot do that.
// Adding a non-zero term gives the same result after either zero, so the
// skipped and the literal sums agree everywhere except where the final
// value is -0; an allele with such a sum is summed again with every term.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"

namespace vantrel {
namespace {

// Sums that continue at the same time, each from its own running sum.
constexpr std::size_t kSumsAtOnce = 32;

void MeanFrequencyWithoutOfAllele(const double* frequency, int32_t nbPop, bool skipZeros,
                                  double* mean) {
  std::vector<int32_t> present;
  std::vector<Extended> terms;
  std::vector<double> before;  // before[i]: running sum of the terms ahead of present[i]
  double sum = 0;
  for (int32_t q = 1; q <= nbPop; ++q) {
    if (skipZeros && frequency[q] == 0) continue;
    const Extended term = Extended{frequency[q]} / (nbPop - 1);
    present.push_back(q);
    terms.push_back(term);
    before.push_back(sum);
    sum = static_cast<double>(term + sum);
  }
  for (int32_t p = 1; p <= nbPop; ++p) mean[p] = sum;
  const std::size_t count = present.size();
  std::vector<double>& sums = before;  // each continues from its own running sum
  for (std::size_t first = 0; first < count; first += kSumsAtOnce) {
    const std::size_t last = std::min(count, first + kSumsAtOnce);
    // Terms inside the group go to the sums of the earlier members only.
    for (std::size_t j = first + 1; j < last; ++j) {
      AccumulateInOrder(&terms[j], 1, &sums[first], j - first);
    }
    AccumulateInOrder(terms.data() + last, count - last, &sums[first], last - first);
  }
  for (std::size_t i = 0; i < count; ++i) mean[present[i]] = sums[i];
}

}  // namespace

Rtens4 FastMeanFrequencyWithout(const AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  Rtens4 mean(static_cast<std::size_t>(nbAll) + 1, static_cast<std::size_t>(nbPop) + 1);
  ParallelFor(1, int64_t{nbAll} + 1, 4, [&](int64_t begin, int64_t end) {
    for (int64_t a = begin; a < end; ++a) {
      MeanFrequencyWithoutOfAllele(data.Counts[a], nbPop, true, mean[a]);
      if (std::any_of(mean[a] + 1, mean[a] + nbPop + 1,
                      [](double value) { return value == 0 && std::signbit(value); })) {
        MeanFrequencyWithoutOfAllele(data.Counts[a], nbPop, false, mean[a]);
      }
    }
  });
  return mean;
}

}  // namespace vantrel
