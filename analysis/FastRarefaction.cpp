// Rarefaction products, fast: the products of the alleles of one sample run
// side by side (they share the divisors size - k), an allele with no genes
// takes the exact value 1 without a loop, and samples go to separate threads.
#include <algorithm>
#include <array>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

// Products computed side by side.
constexpr std::size_t kProductsAtOnce = 8;
// Samples (populations, or pools without a population) per block of work.
constexpr int64_t kSamplesPerBlock = 8;

// AbsenceProbability(size, taken[a], n, tags) for every allele a of one
// sample, written to absent[a]; raises what that loop over the alleles in
// ascending order raises first.
//
// Why the shortcuts are exact. An allele with taken = 0 (or -0) that goes to
// the product has n <= size, so size - k > 0 for every k < n: every factor
// is ((size - 0) - k) / (size - k) = x / x with the same extended x, the
// first is size / size, and the stored product stays exactly 1. Divisors:
// size - k is 0 only when size is a whole number k with 1 <= k < n, and
// size itself may be 0; such samples (which only negative or zero counts
// give) take the checked loop. Overflow: a product that overflows stays an
// infinity or a not-a-number to its end (every later factor has a positive
// first term), so a non-finite result names the allele whose checked loop
// raises; the alleles before it have raised nothing.
void RarefySample(double size, const std::vector<double>& taken, int32_t n,
                  const RarefactionTags& tags, std::vector<double>& absent) {
  const std::size_t alleles = taken.size();
  const bool divisorsNonZero =
      size != 0 && !(size >= 1 && size < n && size == static_cast<int32_t>(size));
  if (!divisorsNonZero) {
    for (std::size_t i = 0; i < alleles; ++i)
      absent[i] = AbsenceProbability(size, taken[i], n, tags);
    return;
  }
  std::vector<std::size_t> inProduct;
  for (std::size_t i = 0; i < alleles; ++i) {
    if (Extended(n) > Extended{size} - taken[i]) {
      absent[i] = 0;
    } else if (taken[i] == 0) {
      absent[i] = 1;
    } else {
      inProduct.push_back(i);
    }
  }
  for (std::size_t first = 0; first < inProduct.size(); first += kProductsAtOnce) {
    const std::size_t width = std::min(kProductsAtOnce, inProduct.size() - first);
    std::array<Extended, kProductsAtOnce> others{};  // size - taken
    std::array<double, kProductsAtOnce> product{};
    for (std::size_t j = 0; j < width; ++j) {
      others[j] = Extended{size} - taken[inProduct[first + j]];
      product[j] = static_cast<double>(others[j] / size);
    }
    // A product is final once it is exactly 0 with every factor left
    // positive, or when its factors are all x / x (genes taken that vanish
    // beside the size); a group stops when all its products are final.
    const bool factorsPositive = Extended{size} - (Extended(n) - 1) > 0;
    auto allFinal = [&] {
      for (std::size_t j = 0; j < width; ++j) {
        if (!((product[j] == 0 && factorsPositive) || others[j] == size)) return false;
      }
      return true;
    };
    for (int32_t k = 1; k < n; ++k) {
      if (k % 64 == 0 && allFinal()) break;
      const Extended divisor = Extended{size} - k;
      for (std::size_t j = 0; j < width; ++j) {
        product[j] = static_cast<double>(((others[j] - k) * product[j]) / divisor);
      }
    }
    for (std::size_t j = 0; j < width; ++j) absent[inProduct[first + j]] = product[j];
  }
  for (std::size_t i : inProduct) {
    if (!std::isfinite(absent[i])) absent[i] = AbsenceProbability(size, taken[i], n, tags);
  }
}

}  // namespace

void FastRarefyPopulations(AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  data.RS = 0;
  ParallelFor(1, int64_t{nbPop} + 1, kSamplesPerBlock, [&](int64_t begin, int64_t end) {
    std::vector<double> counts(static_cast<std::size_t>(std::max(nbAll, 0)));
    std::vector<double> absent(counts.size());
    for (int64_t p = begin; p < end; ++p) {
      for (int32_t a = 1; a <= nbAll; ++a) counts[a - 1] = data.Counts[a][p];
      RarefySample(data.N[p], counts, data.RarefactionSize, kPopulationTags, absent);
      for (int32_t a = 1; a <= nbAll; ++a) data.AbsentProb[a][p] = absent[a - 1];
    }
  });
  SumPopulationRichness(data);
}

void FastRarefyWithoutPopulation(AnalysisData& data, const Rtens4& meanFreqWithout) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const std::size_t populations = static_cast<std::size_t>(nbPop) + 1;
  if (!AllFinite(meanFreqWithout[0], meanFreqWithout.Rows() * populations)) {
    RarefyWithoutPopulation(data);  // raises where a mean overflows
    return;
  }
  Rtens3 tot2(populations);
  for (int32_t p = 1; p <= nbPop; ++p) tot2[p] = Store(Extended(data.Tot) - data.N[p]);

  // Every expected count is rounded, allele by allele, before any product
  // starts; a count beyond 32 bits raises there. The bound spares that pass
  // when no product of a mean and a size can leave the range.
  Extended largestMean = 0, largestSize = 0;
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p)
      largestMean = std::max<Extended>(largestMean, std::fabs(meanFreqWithout[a][p]));
  }
  for (int32_t p = 1; p <= nbPop; ++p)
    largestSize = std::max<Extended>(largestSize, std::fabs(tot2[p]));
  auto expectedCount = [&](int64_t a, int64_t p) {
    return RoundToInt32(Extended{meanFreqWithout[a][p]} * tot2[p], "AlleleTotalWithout");
  };
  if (!(largestMean * largestSize < 2147483647.0L)) {
    ParallelFor(1, int64_t{nbAll} + 1, 64, [&](int64_t begin, int64_t end) {
      for (int64_t a = begin; a < end; ++a) {
        for (int64_t p = 1; p <= nbPop; ++p) expectedCount(a, p);
      }
    });
  }

  Rtens3 pbtWithout(populations);
  ParallelFor(1, int64_t{nbPop} + 1, kSamplesPerBlock, [&](int64_t begin, int64_t end) {
    std::vector<double> expected(static_cast<std::size_t>(std::max(nbAll, 0)));
    std::vector<double> absent(expected.size());
    for (int64_t p = begin; p < end; ++p) {
      for (int32_t a = 1; a <= nbAll; ++a) expected[a - 1] = expectedCount(a, p);
      RarefySample(tot2[p], expected, data.RarefactionSize, kPoolWithoutTags, absent);
      double richness = 0;
      for (double value : absent) richness = static_cast<double>((Extended{richness} + 1) - value);
      pbtWithout[p] = richness;
    }
  });
  if (!AllFinite(pbtWithout.data(), pbtWithout.size())) {
    RarefyWithoutPopulation(data);  // raises where a richness overflows
    return;
  }
  WriteRichnessChanges(data, pbtWithout);
}

}  // namespace vantrel
