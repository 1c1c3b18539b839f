// Gene diversity, fast. The costly parts of the stage are the pair
// identities (populations^2 x alleles products) and the hT of the
// populations without p (populations^3 additions in the literal loop):
// - a pair identity is the same in both orders (the same two doubles
//   multiplied, summed in the same allele order), so one order is computed
//   and kept, as a triangle of doubles; a product with a zero frequency adds
//   an exact zero and is skipped; the triangle is built in tiles that stay
//   in cache;
// - the term ((1 - PairIdentity[q][r]) / (n - 1)) / (n - 2) does not depend
//   on p; a row of terms is formed from the triangle when the sums need it;
// - the sums HtWithout[p] are replayed exactly from whole numbers of units
//   in the last place (analysis/RunningSumReplay.cpp, with the argument),
//   populations^2 work instead of populations^3.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"
#include "analysis/RunningSumReplay.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

// Populations per side of a tile of the pair-identity matrix.
constexpr int32_t kTileSide = 128;

// A non-zero frequency and the place of its population in its tile.
struct Present {
  uint32_t place;
  double frequency;
};

// The non-zero frequencies of every allele within each tile of populations,
// allele after allele: read once, used by every tile pair.
class PresentByTile {
 public:
  PresentByTile(const AnalysisData& data, int32_t tiles)
      : alleles_(data.NbAll), offsets_(static_cast<std::size_t>(tiles)),
        present_(static_cast<std::size_t>(tiles)) {
    ParallelFor(0, tiles, 1, [&](int64_t begin, int64_t end) {
      for (int64_t tile = begin; tile < end; ++tile) {
        const int32_t first = 1 + static_cast<int32_t>(tile) * kTileSide,
                      last = std::min(data.NbPop + 1, first + kTileSide);
        std::vector<uint32_t>& offsets = offsets_[tile];
        std::vector<Present>& present = present_[tile];
        offsets.resize(static_cast<std::size_t>(alleles_) + 2);
        for (int32_t a = 1; a <= alleles_; ++a) {
          offsets[a] = static_cast<uint32_t>(present.size());
          const double* frequency = data.Counts[a];
          for (int32_t p = first; p < last; ++p) {
            if (frequency[p] != 0) present.push_back({static_cast<uint32_t>(p - first), frequency[p]});
          }
        }
        offsets[alleles_ + 1] = static_cast<uint32_t>(present.size());
        present.shrink_to_fit();
      }
    });
  }
  // The present populations of allele a in a tile: [begin, end).
  const Present* Begin(int32_t tile, int32_t a) const { return present_[tile].data() + offsets_[tile][a]; }
  const Present* End(int32_t tile, int32_t a) const { return present_[tile].data() + offsets_[tile][a + 1]; }

 private:
  int32_t alleles_;
  std::vector<std::vector<uint32_t>> offsets_;
  std::vector<std::vector<Present>> present_;
};

// The pair identities of q < r, row after row: (q, r) at Start(q) + r - q - 1.
class PairIdentityTriangle {
 public:
  explicit PairIdentityTriangle(int32_t nbPop)
      : nbPop_(nbPop),
        size_(static_cast<std::size_t>(nbPop) * (static_cast<std::size_t>(nbPop) - 1) / 2),
        values_(new double[size_]) {}  // every value is written by a tile

  std::size_t Start(int32_t q) const {
    const std::size_t before = static_cast<std::size_t>(q) - 1;  // rows 1 .. q - 1
    return before * static_cast<std::size_t>(nbPop_) - before * (before + 1) / 2;
  }
  double& At(int32_t q, int32_t r) { return values_[Start(q) + static_cast<std::size_t>(r - q - 1)]; }
  double At(int32_t q, int32_t r) const {
    return values_[Start(q) + static_cast<std::size_t>(r - q - 1)];
  }
  const double* Data() const { return values_.get(); }
  std::size_t Size() const { return size_; }

 private:
  int32_t nbPop_;
  std::size_t size_;
  std::unique_ptr<double[]> values_;
};

PairIdentityTriangle PairIdentities(const AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  PairIdentityTriangle triangle(nbPop);
  const int32_t tilesPerSide = (nbPop + kTileSide - 1) / kTileSide;
  std::vector<std::pair<int32_t, int32_t>> tiles;  // (row tile, column tile), column >= row
  for (int32_t row = 0; row < tilesPerSide; ++row) {
    for (int32_t column = row; column < tilesPerSide; ++column) tiles.emplace_back(row, column);
  }
  const PresentByTile present(data, tilesPerSide);
  ParallelFor(0, static_cast<int64_t>(tiles.size()), 1, [&](int64_t begin, int64_t end) {
    std::vector<double> identity(static_cast<std::size_t>(kTileSide) * kTileSide);
    for (int64_t tile = begin; tile < end; ++tile) {
      const int32_t rowTile = tiles[tile].first, columnTile = tiles[tile].second;
      const int32_t q0 = 1 + rowTile * kTileSide, q1 = std::min(nbPop + 1, q0 + kTileSide);
      const int32_t r0 = 1 + columnTile * kTileSide, r1 = std::min(nbPop + 1, r0 + kTileSide);
      std::fill(identity.begin(), identity.end(), 0.0);
      for (int32_t a = 1; a <= nbAll; ++a) {
        const Present* rowBegin = present.Begin(rowTile, a);
        const Present* rowEnd = present.End(rowTile, a);
        if (rowBegin == rowEnd) continue;
        const Present* columnBegin = present.Begin(columnTile, a);
        const Present* columnEnd = present.End(columnTile, a);
        for (const Present* q = rowBegin; q != rowEnd; ++q) {
          double* sums = &identity[std::size_t{q->place} * kTileSide];
          const Extended frequency = q->frequency;
          // In a tile on the diagonal both lists are the same, ascending:
          // the populations after q follow it.
          for (const Present* r = rowTile == columnTile ? q + 1 : columnBegin; r != columnEnd; ++r) {
            double& sum = sums[r->place];
            sum = static_cast<double>(frequency * r->frequency + sum);
          }
        }
      }
      for (int32_t q = q0; q < q1; ++q) {
        for (int32_t r = std::max(r0, q + 1); r < r1; ++r) {
          triangle.At(q, r) = identity[static_cast<std::size_t>(q - q0) * kTileSide + (r - r0)];
        }
      }
    }
  });
  return triangle;
}

}  // namespace

// MeanFreq as SumMeanFrequencies adds it, eight alleles side by side (each
// allele's sum has its own terms in population order), the alleles spread
// over the threads, unchecked: when a sum overflows, the literal loop runs
// again from the start and raises where it does.
void FastSumMeanFrequencies(const AnalysisData& data, GeneDiversityWork& work) {
  constexpr int64_t kSideBySide = 8;
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  Rtens1& meanFreq = work.MeanFreq;
  ParallelFor(1, int64_t{nbAll} + 1, 8 * kSideBySide, [&](int64_t begin, int64_t end) {
    for (int64_t first = begin; first < end; first += kSideBySide) {
      const int64_t width = std::min(kSideBySide, end - first);
      std::array<double, kSideBySide> sums{};
      for (int32_t p = 1; p <= nbPop; ++p) {
        for (int64_t j = 0; j < width; ++j) {
          sums[j] = static_cast<double>(Extended{data.Counts[first + j][p]} / n + sums[j]);
        }
      }
      std::copy_n(sums.begin(), width, meanFreq.begin() + first);
    }
  });
  if (!AllFinite(meanFreq.data(), meanFreq.size())) {
    std::fill(meanFreq.begin(), meanFreq.end(), 0.0);
    SumMeanFrequencies(data, work);
  }
}

// HsWithout as SumHsWithout adds it: the term of q does not depend on p, so
// it is formed once; the sums of a block of populations take each term in
// turn, side by side, unchecked (when one overflows, the literal loop runs
// again and raises where it does).
void FastSumHsWithout(AnalysisData& data) {
  const int32_t nbPop = data.NbPop;
  const Extended n = nbPop;
  std::vector<Extended> terms(static_cast<std::size_t>(nbPop) + 1);
  for (int32_t q = 1; q <= nbPop; ++q) terms[q] = Extended{data.Hk[q]} / (n - 1);
  ParallelFor(1, int64_t{nbPop} + 1, 64, [&](int64_t begin, int64_t end) {
    std::vector<double> sums(static_cast<std::size_t>(end - begin), 0.0);
    for (int32_t q = 1; q <= nbPop; ++q) {
      const Extended term = terms[q];
      for (int64_t p = begin; p < end; ++p) {
        if (p != q) sums[p - begin] = static_cast<double>(term + sums[p - begin]);
      }
    }
    std::copy(sums.begin(), sums.end(), data.HsWithout.begin() + begin);
  });
  if (!AllFinite(data.HsWithout.data(), data.HsWithout.size())) {
    std::fill(data.HsWithout.begin(), data.HsWithout.end(), 0.0);
    SumHsWithout(data);
  }
}

void FastComputeGeneDiversity(AnalysisData& data) {
  const int32_t nbPop = data.NbPop;
  if (nbPop < 3) {
    ComputeGeneDiversity(data);  // no sum without p has a term, or (n - 2) is 0
    return;
  }
  const std::size_t populations = static_cast<std::size_t>(nbPop) + 1;
  Rtens3 htWithout(populations);
  bool finite;
  {
    const PairIdentityTriangle identities = PairIdentities(data);
    finite = AllFinite(identities.Data(), identities.Size());
    if (finite) {
      const Extended n = nbPop;
      const TermRowSource rows = [&](int32_t q, Extended* row) {
        auto term = [n](double identity) { return ((1 - Extended{identity}) / (n - 1)) / (n - 2); };
        for (int32_t r = 1; r < q; ++r) row[r] = term(identities.At(r, q));
        for (int32_t r = q + 1; r <= nbPop; ++r) row[r] = term(identities.At(q, r));
      };
      // One block per thread: each block builds its own increment tables.
      const int64_t threads = std::max(1, WorkerThreads());
      const int64_t blockSize = (int64_t{nbPop} + threads - 1) / threads;
      ParallelFor(1, int64_t{nbPop} + 1, blockSize, [&](int64_t begin, int64_t end) {
        ReplaySumsWithout(nbPop, rows, static_cast<int32_t>(begin), static_cast<int32_t>(end),
                          &htWithout[static_cast<std::size_t>(begin)]);
      });
      finite = AllFinite(htWithout.data(), populations);
    }
  }
  if (!finite) {
    ComputeGeneDiversity(data);  // raises where a pair identity or a sum overflows
    return;
  }
  GeneDiversityWork work = CreateGeneDiversityWork(data, false);
  FastSumMeanFrequencies(data, work);
  SumFrequencyDeviations(data, work);
  data.HtWithout = htWithout;
  SumDiversityWithin(data, work);
  FastSumHsWithout(data);
  CompleteDifferentiation(data, work);
}

}  // namespace vantrel
