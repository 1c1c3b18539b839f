// Rarefaction products, fast: each distinct (sample size, genes taken) pair
// of a stage is computed once (or taken from the products kept from an
// earlier run, when the run keeps them), the products of one size run side
// by side (they share the divisors size - k), an allele with no genes takes
// the exact value 1 without a loop, and the work is spread over the threads.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/KeptProducts.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

// Products computed side by side.
constexpr std::size_t kProductsAtOnce = 8;
// Samples (populations, or pools without a population) per block of work.
constexpr int64_t kSamplesPerBlock = 8;
// Samples per block when the values taken are gathered.
constexpr int64_t kSamplesPerScan = 64;
// Pools without a population per window: their sizes rarely repeat and
// their expected counts take many values, so few are kept at once.
constexpr int32_t kPoolsPerWindow = 256;

// Whether every divisor size - k (k < n) and the size itself are non-zero:
// size - k is 0 only when size is a whole number k with 1 <= k < n, and size
// itself may be 0; such samples (which only negative or zero counts give)
// take the checked loop.
bool DivisorsNonZero(double size, int32_t n) {
  return size != 0 && !(size >= 1 && size < n && size == static_cast<int32_t>(size));
}

// Whether AbsenceProbability(size, taken, n) is a product of n factors (and
// not 0 at once, nor exactly 1 because no gene is taken).
bool InProduct(double size, double taken, int32_t n) {
  return !(Extended(n) > Extended{size} - taken) && taken != 0;
}

// AbsenceProbability(size, taken[i], n, ...) for i < count, for a size whose
// divisors are all non-zero and values taken that all go to the product,
// without checks: a product that overflows is left as an infinity or a
// not-a-number (it stays so to its end: every later factor has a positive
// first term), for the caller to hand to the checked loop.
//
// Why the shortcuts are exact. An allele with taken = 0 (or -0) that goes to
// the product has n <= size, so size - k > 0 for every k < n: every factor
// is ((size - 0) - k) / (size - k) = x / x with the same extended x, the
// first is size / size, and the stored product stays exactly 1. Equal
// (size, taken) give the same product, step for step, so each distinct pair
// of a stage is computed once.
void Products(double size, const double* taken, std::size_t count, int32_t n, double* product) {
  for (std::size_t first = 0; first < count; first += kProductsAtOnce) {
    const std::size_t width = std::min(kProductsAtOnce, count - first);
    std::array<Extended, kProductsAtOnce> others{};  // size - taken
    std::array<double, kProductsAtOnce> values{};
    for (std::size_t j = 0; j < width; ++j) {
      others[j] = Extended{size} - taken[first + j];
      values[j] = static_cast<double>(others[j] / size);
    }
    // A product is final once it is exactly 0 with every factor left
    // positive, or when its factors are all x / x (genes taken that vanish
    // beside the size); a group stops when all its products are final.
    const bool factorsPositive = Extended{size} - (Extended(n) - 1) > 0;
    auto allFinal = [&] {
      for (std::size_t j = 0; j < width; ++j) {
        if (!((values[j] == 0 && factorsPositive) || others[j] == size)) return false;
      }
      return true;
    };
    for (int32_t k = 1; k < n; ++k) {
      if (k % 64 == 0 && allFinal()) break;
      const Extended divisor = Extended{size} - k;
      for (std::size_t j = 0; j < width; ++j) {
        values[j] = static_cast<double>(((others[j] - k) * values[j]) / divisor);
      }
    }
    for (std::size_t j = 0; j < width; ++j) product[first + j] = values[j];
  }
}

// Distinct values and their places, in a table open by address, keyed by
// the bits of a double: the values put here are finite and not zero, so
// equal values have equal bits and no key is the bits of +0.
class ValuePlaces {
 public:
  // Empties the table, for up to `count` values.
  void Reset(std::size_t count) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * count) ++bits;
    shift_ = 64 - bits;
    keys_.assign(std::size_t{1} << bits, kEmpty);
    places_.resize(keys_.size());
  }
  // The place of a value; one not in the table yet is put at `next`.
  uint32_t PlaceOf(double value, uint32_t next) {
    const uint64_t key = std::bit_cast<uint64_t>(value);
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (keys_.size() - 1)) {
      if (keys_[slot] == key) return places_[slot];
      if (keys_[slot] == kEmpty) {
        keys_[slot] = key;
        return places_[slot] = next;
      }
    }
  }

 private:
  static constexpr uint64_t kEmpty = 0;
  std::size_t SlotOf(uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  int shift_ = 60;
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> places_;
};

// The products of one sample size: the values taken that its samples
// join (each sample its distinct ones), made distinct, and their products;
// those kept from earlier runs are in `kept` instead.
struct SizeGroup {
  double size = 0;
  std::vector<int32_t> samples;
  std::vector<double> taken;
  // [j]: the place in `taken`, made distinct, of the j-th value joined;
  // empty when one sample joined them (they are distinct already).
  std::vector<uint32_t> placeOfJoined;
  std::vector<double> product;
  KeptProducts::Row* kept = nullptr;
};

// No place: a value that goes to no product of its group.
constexpr uint32_t kNoPlace = std::numeric_limits<uint32_t>::max();

// Samples firstSample .. lastSample grouped by their size, bit for bit; a
// sample whose size the checked loop must take (not finite, a divisor of
// zero) is in no group (-1).
struct SizeGroups {
  std::vector<double> sizes;     // by sample
  std::vector<int32_t> groupOf;  // by sample
  std::vector<SizeGroup> groups;
};

template <typename SizeOf>
SizeGroups GroupBySize(int32_t firstSample, int32_t lastSample, int32_t n, const SizeOf& sizeOf) {
  SizeGroups grouped;
  grouped.sizes.resize(static_cast<std::size_t>(lastSample) + 1);
  grouped.groupOf.assign(static_cast<std::size_t>(lastSample) + 1, -1);
  std::unordered_map<uint64_t, int32_t> bySize;
  for (int32_t p = firstSample; p <= lastSample; ++p) {
    const double size = grouped.sizes[p] = sizeOf(p);
    if (!std::isfinite(size) || !DivisorsNonZero(size, n)) continue;  // the checked loop
    const auto [place, added] =
        bySize.emplace(std::bit_cast<uint64_t>(size), static_cast<int32_t>(grouped.groups.size()));
    if (added) grouped.groups.emplace_back().size = size;
    grouped.groupOf[p] = place->second;
    grouped.groups[place->second].samples.push_back(p);
  }
  return grouped;
}

// Each group's values taken made distinct (those of one sample are), and
// their products, in pieces spread over the threads; then kept.
void ComputeGroupProducts(std::vector<SizeGroup>& groups, int32_t n) {
  ParallelFor(0, static_cast<int64_t>(groups.size()), 1, [&](int64_t begin, int64_t end) {
    ValuePlaces places;
    for (int64_t g = begin; g < end; ++g) {
      SizeGroup& group = groups[g];
      if (group.samples.size() > 1) {
        std::vector<double> distinct;
        places.Reset(group.taken.size());
        group.placeOfJoined.resize(group.taken.size());
        for (std::size_t j = 0; j < group.taken.size(); ++j) {
          const uint32_t next = static_cast<uint32_t>(distinct.size());
          group.placeOfJoined[j] = places.PlaceOf(group.taken[j], next);
          if (group.placeOfJoined[j] == next) distinct.push_back(group.taken[j]);
        }
        group.taken = std::move(distinct);
      }
      group.product.resize(group.taken.size());
    }
  });
  constexpr std::size_t kPiece = 64;
  std::vector<std::pair<int32_t, std::size_t>> pieces;  // (group, first value)
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t first = 0; first < groups[g].taken.size(); first += kPiece)
      pieces.emplace_back(static_cast<int32_t>(g), first);
  }
  ParallelFor(0, static_cast<int64_t>(pieces.size()), 1, [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
      SizeGroup& group = groups[pieces[i].first];
      const std::size_t first = pieces[i].second;
      Products(group.size, &group.taken[first], std::min(kPiece, group.taken.size() - first), n,
               &group.product[first]);
    }
  });
  for (SizeGroup& group : groups) {
    if (group.kept == nullptr) continue;
    for (std::size_t i = 0; i < group.taken.size(); ++i) group.kept->Keep(group.taken[i], group.product[i]);
  }
}

// The absence probabilities of one sample of this size from its group's
// products (no group: the checked loop): place[i] is the place among the
// values the sample joined to its group of a value that goes to a product,
// and those values begin at joinedAt among all that the group joined. A
// product that overflowed and a value that is not finite take the checked
// loop, which raises where the literal loop does.
void SampleAbsences(const SizeGroup* group, double size, const double* taken, const uint32_t* place,
                    uint32_t joinedAt, int32_t n, const RarefactionTags& tags, std::size_t count, double* absent) {
  // What no gene taken (0 or -0, the most common value) gives, found once:
  // size - 0 is size itself.
  const double noneTaken = group != nullptr && Extended(n) > Extended{size} ? 0 : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = taken[i];
    if (group == nullptr || !std::isfinite(value)) {
      absent[i] = AbsenceProbability(size, value, n, tags);
    } else if (place[i] != kNoPlace) {
      const uint32_t joined = joinedAt + place[i];
      const double product = group->product[group->placeOfJoined.empty() ? joined : group->placeOfJoined[joined]];
      absent[i] = std::isfinite(product) ? product : AbsenceProbability(size, value, n, tags);
    } else if (value == 0) {
      absent[i] = noneTaken;
    } else if (Extended(n) > Extended{size} - value) {
      absent[i] = 0;  // fewer than n genes carry other alleles
    } else {
      absent[i] = group->kept->Find(value);  // what goes to a product and has no place is kept
    }
  }
}

// For each sample p0 <= p < p1, sums[p - p0] = step(sums[p - p0], value)
// rounded to double, for its values absent[(p - p0) * width + i] in order
// of i: each sample's own sum, the samples side by side.
template <typename Step>
void SumSideBySide(int32_t p0, int32_t p1, std::size_t width, const double* absent, double* sums, const Step& step) {
  const std::size_t samples = static_cast<std::size_t>(p1 - p0);
  std::array<double, kSamplesPerBlock> local{};
  std::copy_n(sums, samples, local.begin());
  for (std::size_t i = 0; i < width; ++i) {
    for (std::size_t s = 0; s < samples; ++s) local[s] = static_cast<double>(step(local[s], absent[s * width + i]));
  }
  std::copy_n(local.begin(), samples, sums);
}

// Where a stage's products are kept between runs, and under which kind.
struct Kept {
  KeptProducts* products;  // none: the run keeps none
  KeptProducts::Kind kind;
};

// Absence probabilities of samples 1 .. count: for each sample p,
// absent[a] = AbsenceProbability(sizeOf(p), taken[a], n, tags) where
// takenOf(p0, p1, taken) fills taken[(p - p0) * alleles + a - 1] for the
// samples p0 <= p < p1; store(p0, p1, absent) receives those of the
// samples p0 <= p < p1 at absent[(p - p0) * alleles + a - 1], a few
// samples at a time. Raises what the literal loop (samples ascending, alleles ascending)
// raises first. Each distinct (size, taken) of the stage is computed once:
// samples are grouped by size, each group's distinct values run side by
// side, and every sample then takes its values from its group.
template <typename SizeOf, typename TakenOf, typename StoreAbsent>
void RarefySampleWindow(int32_t firstSample, int32_t lastSample, int32_t alleles, int32_t n,
                        const RarefactionTags& tags, bool keepTaken, const Kept& kept, const SizeOf& sizeOf,
                        const TakenOf& takenOf, const StoreAbsent& store) {
  const std::size_t width = static_cast<std::size_t>(std::max(alleles, 0));
  const int32_t count = lastSample;
  // The values taken of the whole window, when they are dearer to form
  // again than to keep: read once, used twice.
  std::vector<double> windowTaken(keepTaken ? width * static_cast<std::size_t>(count - firstSample + 1) : 0);
  auto takenOfBlock = [&](int64_t begin, int64_t end, std::vector<double>& local) -> const double* {
    if (keepTaken) return &windowTaken[width * static_cast<std::size_t>(begin - firstSample)];
    local.resize(width * static_cast<std::size_t>(end - begin));
    takenOf(static_cast<int32_t>(begin), static_cast<int32_t>(end), local.data());
    return local.data();
  };
  SizeGroups grouped = GroupBySize(firstSample, count, n, sizeOf);
  std::vector<SizeGroup>& groups = grouped.groups;
  if (kept.products != nullptr) {
    for (SizeGroup& group : groups) group.kept = &kept.products->RowOf(kept.kind, group.size);
  }
  const std::vector<int32_t>& groupOf = grouped.groupOf;
  // The distinct finite values that go to a product and are not kept, per
  // size. Samples are read a block at a time, allele after allele, each
  // sample's values reduced to its distinct ones before they join its
  // group, and each value's place among them noted.
  const std::size_t samples = static_cast<std::size_t>(count - firstSample + 1);
  std::vector<uint32_t> places(width * samples);  // [(p - firstSample) * width + i]
  std::vector<uint32_t> joinedAt(samples);
  std::mutex joining;
  ParallelFor(firstSample, int64_t{count} + 1, kSamplesPerScan, [&](int64_t begin, int64_t end) {
    std::vector<double> local;
    ValuePlaces seen;
    if (keepTaken) {
      takenOf(static_cast<int32_t>(begin), static_cast<int32_t>(end),
              &windowTaken[width * static_cast<std::size_t>(begin - firstSample)]);
    }
    const double* taken = takenOfBlock(begin, end, local);
    std::vector<double> found;
    for (int64_t p = begin; p < end; ++p) {
      const int32_t g = groupOf[p];
      if (g < 0) continue;
      const double* values = &taken[width * static_cast<std::size_t>(p - begin)];
      uint32_t* place = &places[width * static_cast<std::size_t>(p - firstSample)];
      found.clear();
      seen.Reset(width);
      const KeptProducts::Row* row = groups[g].kept;
      for (std::size_t i = 0; i < width; ++i) {
        place[i] = kNoPlace;
        // A value of 0 is never in a product: tested first, as it is cheap.
        if (values[i] != 0 && std::isfinite(values[i]) && InProduct(groups[g].size, values[i], n) &&
            (row == nullptr || std::isnan(row->Find(values[i])))) {
          const uint32_t next = static_cast<uint32_t>(found.size());
          place[i] = seen.PlaceOf(values[i], next);
          if (place[i] == next) found.push_back(values[i]);
        }
      }
      const std::lock_guard<std::mutex> lock(joining);
      std::vector<double>& joined = groups[g].taken;
      joinedAt[p - firstSample] = static_cast<uint32_t>(joined.size());
      joined.insert(joined.end(), found.begin(), found.end());
    }
  });
  ComputeGroupProducts(groups, n);
  // Every sample, in order: a product that overflowed, a value that is not
  // finite and a sample with a zero divisor take the checked loop, which
  // raises where the literal loop does.
  ParallelFor(firstSample, int64_t{count} + 1, kSamplesPerBlock, [&](int64_t begin, int64_t end) {
    std::vector<double> local, absent(width * static_cast<std::size_t>(end - begin));
    const double* block = takenOfBlock(begin, end, local);
    for (int64_t p = begin; p < end; ++p) {
      const std::size_t offset = width * static_cast<std::size_t>(p - begin);
      const std::size_t sample = static_cast<std::size_t>(p - firstSample);
      SampleAbsences(groupOf[p] < 0 ? nullptr : &groups[groupOf[p]], grouped.sizes[p], &block[offset],
                     &places[width * sample], joinedAt[sample], n, tags, width, &absent[offset]);
    }
    store(static_cast<int32_t>(begin), static_cast<int32_t>(end), absent.data());
  });
}


template <typename SizeOf, typename TakenOf, typename StoreAbsent>
void RarefySamples(int32_t count, int32_t alleles, int32_t n, const RarefactionTags& tags,
                   int32_t window, bool keepTaken, const Kept& kept, const SizeOf& sizeOf,
                   const TakenOf& takenOf, const StoreAbsent& store) {
  for (int32_t first = 1; first <= count; first += window) {
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(count, int64_t{first} + window - 1));
    RarefySampleWindow(first, last, alleles, n, tags, keepTaken, kept, sizeOf, takenOf, store);
  }
}

}  // namespace

void FastRarefyPopulations(AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  data.RS = 0;
  const bool keepAbsent = data.AbsentProb.Rows() > 0;
  RarefySamples(
      nbPop, nbAll, data.RarefactionSize, kPopulationTags, nbPop, false,
      Kept{data.Kept, KeptProducts::kPopulation}, [&](int32_t p) { return data.N[p]; },
      [&](int32_t p0, int32_t p1, double* taken) {  // taken[(p - p0) * nbAll + a - 1]
        for (int32_t a = 1; a <= nbAll; ++a) {
          for (int32_t p = p0; p < p1; ++p) taken[(p - p0) * std::size_t(nbAll) + a - 1] = data.Counts[a][p];
        }
      },
      [&](int32_t p0, int32_t p1, const double* absent) {
        const std::size_t width = static_cast<std::size_t>(nbAll);
        if (keepAbsent) {
          for (int32_t p = p0; p < p1; ++p) {
            for (int32_t a = 1; a <= nbAll; ++a) data.AbsentProb[a][p] = absent[(p - p0) * width + a - 1];
          }
          return;
        }
        // SumPopulationRichness's sum for each p, in its order, unchecked,
        // the samples side by side.
        SumSideBySide(p0, p1, width, absent, &data.Pb[p0],
                      [](double richness, double value) { return (1 - Extended{value}) + richness; });
      });
  if (keepAbsent) {
    SumPopulationRichness(data);
    return;
  }
  if (!AllFinite(data.Pb.data() + 1, static_cast<std::size_t>(std::max(nbPop, 0)))) {
    // A richness overflowed: the literal stage raises where it does.
    for (int32_t p = 1; p <= nbPop; ++p) data.Pb[p] = 0;
    data.AbsentProb = Rtens4(static_cast<std::size_t>(nbAll) + 1, static_cast<std::size_t>(nbPop) + 1);
    RarefyPopulations(data);
    data.AbsentProb = Rtens4();
    return;
  }
  for (int32_t p = 1; p <= nbPop; ++p) data.RS = Store(Extended{data.Pb[p]} / nbPop + data.RS);
}

void FastRarefyTotal(AnalysisData& data) {
  if (data.Kept == nullptr) {
    const std::vector<double> absent =
        FastPooledAbsenceByAllele(data.Tot, data.AlleleTotal, data.NbAll, data.RarefactionSize);
    for (int32_t a = 1; a <= data.NbAll; ++a) data.AbsentProbTot[a] = absent[a];
    return SumPooledRichness(data);
  }
  KeptProducts::Row& kept = data.Kept->RowOf(KeptProducts::kPooled, data.Tot);
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    double absent = kept.Find(data.AlleleTotal[a]);
    if (std::isnan(absent)) {
      absent = PooledAbsenceProbability(data.Tot, data.AlleleTotal[a], data.RarefactionSize);
      kept.Keep(data.AlleleTotal[a], absent);
    }
    data.AbsentProbTot[a] = absent;
  }
  SumPooledRichness(data);
}

std::vector<double> FastPooledAbsenceProbabilities(int32_t tot, const std::vector<int32_t>& totals, int32_t n) {
  // With 0 <= total and n <= tot - total every divisor tot - k (k < n) is
  // positive and every factor lies in [0, 1]: nothing can raise, and the
  // whole numbers tot - total - k and tot - k are exact in either type, so
  // the products of a sample of size tot are the pooled ones.
  std::vector<double> absent(totals.size());
  std::vector<double> taken;
  std::vector<std::size_t> unchecked;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    if (n >= 1 && totals[i] >= 0 && int64_t{tot} - totals[i] >= n) {
      taken.push_back(totals[i]);
      unchecked.push_back(i);
    }
  }
  std::vector<double> products(taken.size());
  Products(tot, taken.data(), taken.size(), n, products.data());
  for (std::size_t j = 0; j < unchecked.size(); ++j) absent[unchecked[j]] = products[j];
  for (std::size_t i = 0, j = 0; i < totals.size(); ++i) {
    if (j < unchecked.size() && unchecked[j] == i) {
      ++j;
    } else {
      absent[i] = PooledAbsenceProbability(tot, totals[i], n);
    }
  }
  return absent;
}

std::vector<double> FastPooledAbsenceByAllele(int32_t tot, const std::vector<int32_t>& alleleTotal, int32_t alleles,
                                              int32_t n) {
  std::unordered_map<int32_t, std::size_t> classOfTotal;
  std::vector<int32_t> distinct;
  std::vector<std::size_t> classOf(static_cast<std::size_t>(alleles) + 1);
  for (int32_t a = 1; a <= alleles; ++a) {
    const auto [found, added] = classOfTotal.try_emplace(alleleTotal[a], distinct.size());
    if (added) distinct.push_back(alleleTotal[a]);
    classOf[a] = found->second;
  }
  const std::vector<double> absentOfClass = FastPooledAbsenceProbabilities(tot, distinct, n);
  std::vector<double> absent(static_cast<std::size_t>(alleles) + 1);
  for (int32_t a = 1; a <= alleles; ++a) absent[a] = absentOfClass[classOf[a]];
  return absent;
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
  // The largest magnitudes are doubles, found in double (the means are
  // finite by now), and exact in the extended type.
  double largestMean = 0, largestSize = 0;
  for (int32_t a = 1; a <= nbAll; ++a) {
    const double* mean = meanFreqWithout[a];
    for (int32_t p = 1; p <= nbPop; ++p) largestMean = std::max(largestMean, std::fabs(mean[p]));
  }
  for (int32_t p = 1; p <= nbPop; ++p) largestSize = std::max(largestSize, std::fabs(tot2[p]));
  auto expectedCount = [&](int64_t a, int64_t p) {
    return RoundToInt32(Extended{meanFreqWithout[a][p]} * tot2[p], "AlleleTotalWithout");
  };
  if (!(Extended{largestMean} * largestSize < 2147483647.0L)) {
    ParallelFor(1, int64_t{nbAll} + 1, 64, [&](int64_t begin, int64_t end) {
      for (int64_t a = begin; a < end; ++a) {
        for (int64_t p = 1; p <= nbPop; ++p) expectedCount(a, p);
      }
    });
  }

  Rtens3 pbtWithout(populations);
  RarefySamples(
      nbPop, nbAll, data.RarefactionSize, kPoolWithoutTags, kPoolsPerWindow, true,
      Kept{data.Kept, KeptProducts::kPoolWithout}, [&](int32_t p) { return tot2[p]; },
      [&](int32_t p0, int32_t p1, double* taken) {  // taken[(p - p0) * nbAll + a - 1]
        for (int32_t a = 1; a <= nbAll; ++a) {
          for (int32_t p = p0; p < p1; ++p) taken[(p - p0) * std::size_t(nbAll) + a - 1] = expectedCount(a, p);
        }
      },
      [&](int32_t p0, int32_t p1, const double* absent) {
        SumSideBySide(p0, p1, static_cast<std::size_t>(nbAll), absent, &pbtWithout[p0],
                      [](double richness, double value) { return (Extended{richness} + 1) - value; });
      });
  if (!AllFinite(pbtWithout.data(), pbtWithout.size())) {
    RarefyWithoutPopulation(data);  // raises where a richness overflows
    return;
  }
  WriteRichnessChanges(data, pbtWithout);
}

}  // namespace vantrel
