// Sample sizes, allele totals and the turn from counts to frequencies, in
// the literal loops (population by population) and in their fast forms,
// which walk the allele-major table row by row, populations side by side.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"
#include "base/Arithmetic.h"

namespace vantrel {
namespace {

// The running total of every rounded count, population by population.
void AddTot(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.Tot = AddInt32(data.Tot, RoundToInt32(data.Counts[a][p], "Tot"), "Tot");
    }
  }
  if (data.Tot == 0) throw EOutOfRange("Tot");
}

// The totals of the alleles in [begin, end), each over the populations in order.
void AddAlleleTotals(AnalysisData& data, int64_t begin, int64_t end) {
  for (int64_t a = begin; a < end; ++a) {
    for (int32_t p = 1; p <= data.NbPop; ++p) {
      data.AlleleTotal[a] =
          AddInt32(data.AlleleTotal[a], RoundToInt32(data.Counts[a][p], "AlleleTotal"), "AlleleTotal");
    }
  }
}

// Populations per block of the fast forms: a row's piece of a block is a
// few KiB, so a block walks its rows in order within the cache.
constexpr int64_t kPopulationsPerBlock = 512;
constexpr int64_t kAllelesPerBlock = 16;

// The sizes of a table of whole counts of 0 or more whose grand total is
// within the 32-bit range (every table the bootstrap draws), in integers:
// every partial sum of N, NAll, Tot and AlleleTotal is then a whole number
// well within double's exact range, so each stored sum is the integer sum,
// whatever the order, and no sum can overflow. False, with nothing
// written, for any other table.
bool WholeSampleSizes(AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  constexpr int64_t kRange = std::numeric_limits<int32_t>::max();
  std::vector<int64_t> sizes(static_cast<std::size_t>(nbPop) + 1), absent(sizes.size());
  std::vector<int64_t> alleleTotals(static_cast<std::size_t>(nbAll) + 1);
  int64_t total = 0;
  for (int32_t a = 1; a <= nbAll; ++a) {
    const double* row = data.Counts[a];
    int64_t alleleTotal = 0;
    for (int32_t p = 1; p <= nbPop; ++p) {
      const double count = row[p];
      if (!(count >= 0 && count <= static_cast<double>(kRange))) return false;
      const auto whole = static_cast<int64_t>(count);
      if (static_cast<double>(whole) != count) return false;
      sizes[p] += whole;
      absent[p] += whole == 0;
      alleleTotal += whole;
    }
    alleleTotals[a] = alleleTotal;
    total += alleleTotal;
    if (total > kRange) return false;
  }
  if (total == 0) throw EOutOfRange("Tot");
  for (int32_t p = 1; p <= nbPop; ++p) {
    data.N[p] = static_cast<double>(sizes[p]);
    data.NAll[p] = static_cast<double>(nbAll - absent[p]);
  }
  for (int32_t a = 1; a <= nbAll; ++a) data.AlleleTotal[a] = static_cast<int32_t>(alleleTotals[a]);
  data.Tot = static_cast<int32_t>(total);
  return true;
}

}  // namespace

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
  AddTot(data);
  AddAlleleTotals(data, 1, int64_t{nbAll} + 1);
}

// Each population's N and NAll take the same additions in the same allele
// order, only populations are interleaved; the one failure of those sums,
// an overflow, is the same wherever it happens. Tot is one running sum in
// population order whose every partial sum must stay in the 32-bit range:
// when the magnitudes of the rounded counts add up to no more than that
// range, no partial sum in any order can leave it, so their sum is Tot;
// otherwise the literal loop adds them in its order. A count that does not
// round into the range fails alike in any order.
void FastComputeSampleSizes(AnalysisData& data) {
  if (WholeSampleSizes(data)) return;
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  for (int32_t a = 1; a <= nbAll; ++a) data.AlleleTotal[a] = 0;
  ParallelFor(1, int64_t{nbPop} + 1, kPopulationsPerBlock, [&](int64_t begin, int64_t end) {
    for (int64_t p = begin; p < end; ++p) data.NAll[p] = nbAll;
    for (int32_t a = 1; a <= nbAll; ++a) {
      const double* row = data.Counts[a];
      for (int64_t p = begin; p < end; ++p) {
        data.N[p] = Store(Extended{data.N[p]} + row[p]);
        if (row[p] == 0) data.NAll[p] = Store(Extended{data.NAll[p]} - 1);
      }
    }
  });
  constexpr int64_t kRange = std::numeric_limits<int32_t>::max();
  const int64_t blocks = (int64_t{nbAll} + kAllelesPerBlock - 1) / kAllelesPerBlock;
  std::vector<int64_t> sums(static_cast<std::size_t>(blocks)), magnitudes(sums.size());
  ParallelFor(0, blocks, 1, [&](int64_t block, int64_t) {
    int64_t sum = 0, magnitude = 0;
    const int64_t first = 1 + block * kAllelesPerBlock;
    for (int64_t a = first; a < std::min(first + kAllelesPerBlock, int64_t{nbAll} + 1); ++a) {
      const double* row = data.Counts[a];
      for (int32_t p = 1; p <= nbPop; ++p) {
        const int64_t rounded = RoundToInt32(row[p], "Tot");
        sum += rounded;
        magnitude += rounded < 0 ? -rounded : rounded;
      }
      if (magnitude > kRange) break;  // the sum of all magnitudes is beyond the range too
    }
    sums[static_cast<std::size_t>(block)] = sum;
    magnitudes[static_cast<std::size_t>(block)] = magnitude;
  });
  int64_t sum = 0, magnitude = 0;
  for (std::size_t block = 0; block < sums.size() && magnitude <= kRange; ++block) {
    sum += sums[block];
    magnitude += magnitudes[block];
  }
  if (magnitude <= kRange) {
    data.Tot = static_cast<int32_t>(sum);
    if (data.Tot == 0) throw EOutOfRange("Tot");
  } else {
    AddTot(data);
  }
  // Every count rounds into the range by now: an allele's total fails only
  // by its own sum, whichever allele is summed first.
  ParallelFor(1, int64_t{nbAll} + 1, kAllelesPerBlock,
              [&](int64_t begin, int64_t end) { AddAlleleTotals(data, begin, end); });
}

void CountsToFrequencies(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      data.Counts[a][p] = Store(Divide(data.Counts[a][p], data.N[p]));
    }
  }
}

// Which failure comes first matters only with a sample size of 0 (0 / 0 or
// a division by zero, by the count first met): then the literal loop runs.
// Otherwise the sizes are finite and not zero, each quotient is the same in
// any order, and the only possible failure is an overflow.
void FastCountsToFrequencies(AnalysisData& data) {
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    if (data.N[p] == 0) return CountsToFrequencies(data);
  }
  ParallelFor(1, int64_t{data.NbAll} + 1, kAllelesPerBlock, [&](int64_t begin, int64_t end) {
    for (int64_t a = begin; a < end; ++a) {
      double* row = data.Counts[a];
      for (int32_t p = 1; p <= data.NbPop; ++p) row[p] = Store(Divide(row[p], data.N[p]));
    }
  });
}

}  // namespace vantrel
