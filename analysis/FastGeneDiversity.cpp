// Gene diversity, fast. The costly parts of the stage are the pair
// identities (populations^2 x alleles products) and the hT of the
// populations without p (populations^3 additions):
// - a pair identity is the same in both orders (the same two doubles
//   multiplied, summed in the same allele order), so one order is computed
//   and copied; a product with a zero frequency adds an exact zero and is
//   skipped; the matrix is built in tiles that stay in cache;
// - the term ((1 - PairIdentity[q][r]) / (n - 1)) / (n - 2) does not depend
//   on p, so it is formed once per pair in extended precision; every
//   HtWithout[p] still adds its own terms one by one in (q, r) order, a block
//   of populations at a time, so each term loaded serves the whole block.
#include <algorithm>
#include <vector>

#include "analysis/FastStages.h"
#include "analysis/OrderedSums.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

using ExtendedMatrix = Matrix<Extended>;

// Populations per side of a tile of the pair-identity matrix.
constexpr int32_t kTileSide = 128;
// Populations whose HtWithout sums advance together.
constexpr int32_t kSumsAtOnce = 64;

struct Present {
  int32_t population;
  double frequency;
};

// The non-zero frequencies of one allele among populations [first, last).
void CollectPresent(const double* frequency, int32_t first, int32_t last,
                    std::vector<Present>& present) {
  present.clear();
  for (int32_t p = first; p < last; ++p) {
    if (frequency[p] != 0) present.push_back({p, frequency[p]});
  }
}

// The terms ((1 - PairIdentity[q][r]) / (n - 1)) / (n - 2) for q != r, in
// extended precision; the diagonal stays 0.
ExtendedMatrix PairTerms(const AnalysisData& data) {
  const int32_t nbAll = data.NbAll, nbPop = data.NbPop;
  const Extended n = nbPop;
  ExtendedMatrix terms(static_cast<std::size_t>(nbPop) + 1, static_cast<std::size_t>(nbPop) + 1);
  const int32_t tilesPerSide = (nbPop + kTileSide - 1) / kTileSide;
  std::vector<std::pair<int32_t, int32_t>> tiles;  // (row tile, column tile), column >= row
  for (int32_t row = 0; row < tilesPerSide; ++row) {
    for (int32_t column = row; column < tilesPerSide; ++column) tiles.emplace_back(row, column);
  }
  ParallelFor(0, static_cast<int64_t>(tiles.size()), 1, [&](int64_t begin, int64_t end) {
    std::vector<double> identity(static_cast<std::size_t>(kTileSide) * kTileSide);
    std::vector<Present> rowPresent, columnPresent;
    for (int64_t tile = begin; tile < end; ++tile) {
      const int32_t q0 = 1 + tiles[tile].first * kTileSide,
                    q1 = std::min(nbPop + 1, q0 + kTileSide);
      const int32_t r0 = 1 + tiles[tile].second * kTileSide,
                    r1 = std::min(nbPop + 1, r0 + kTileSide);
      std::fill(identity.begin(), identity.end(), 0.0);
      for (int32_t a = 1; a <= nbAll; ++a) {
        CollectPresent(data.Counts[a], q0, q1, rowPresent);
        if (rowPresent.empty()) continue;
        CollectPresent(data.Counts[a], r0, r1, columnPresent);
        for (const Present& q : rowPresent) {
          double* sums = &identity[static_cast<std::size_t>(q.population - q0) * kTileSide];
          for (const Present& r : columnPresent) {
            if (r.population <= q.population) continue;
            double& sum = sums[r.population - r0];
            sum = static_cast<double>(Extended{q.frequency} * r.frequency + sum);
          }
        }
      }
      for (int32_t q = q0; q < q1; ++q) {
        for (int32_t r = std::max(r0, q + 1); r < r1; ++r) {
          const double pairIdentity =
              identity[static_cast<std::size_t>(q - q0) * kTileSide + (r - r0)];
          terms[q][r] = terms[r][q] = ((1 - Extended{pairIdentity}) / (n - 1)) / (n - 2);
        }
      }
    }
  });
  return terms;
}

// HtWithout[p] for p in [p0, p1): the terms of every ordered pair (q, r) of
// two different populations other than p, in (q, r) order.
void SumHtWithoutBlock(const ExtendedMatrix& terms, int32_t nbPop, int32_t p0, int32_t p1,
                       double* sums) {
  const std::size_t width = static_cast<std::size_t>(p1 - p0);
  for (int32_t q = 1; q <= nbPop; ++q) {
    const Extended* row = terms[q];
    const bool qInBlock = q >= p0 && q < p1;
    // Columns outside the block and other than q go to every sum but q's.
    auto addColumns = [&](int32_t rBegin, int32_t rEnd) {
      for (int32_t from = rBegin; from < rEnd;) {
        const int32_t to = (q >= from && q < rEnd) ? q : rEnd;
        if (qInBlock) {
          AccumulateInOrder(row + from, static_cast<std::size_t>(to - from), sums,
                            static_cast<std::size_t>(q - p0));
          AccumulateInOrder(row + from, static_cast<std::size_t>(to - from), sums + (q - p0 + 1),
                            static_cast<std::size_t>(p1 - q - 1));
        } else {
          AccumulateInOrder(row + from, static_cast<std::size_t>(to - from), sums, width);
        }
        from = to == q ? q + 1 : to;
      }
    };
    addColumns(1, p0);
    for (int32_t r = p0; r < p1; ++r) {  // columns inside the block skip their own sum
      if (r == q) continue;
      for (int32_t p = p0; p < p1; ++p) {
        if (p != q && p != r) sums[p - p0] = static_cast<double>(row[r] + sums[p - p0]);
      }
    }
    addColumns(p1, nbPop + 1);
  }
}

}  // namespace

void FastComputeGeneDiversity(AnalysisData& data) {
  const int32_t nbPop = data.NbPop;
  const std::size_t populations = static_cast<std::size_t>(nbPop) + 1;
  Rtens3 htWithout(populations);
  bool finite;
  {
    const ExtendedMatrix terms = PairTerms(data);
    finite = AllFinite(terms[0], populations * populations);
    if (finite) {
      ParallelFor(1, int64_t{nbPop} + 1, kSumsAtOnce, [&](int64_t begin, int64_t end) {
        SumHtWithoutBlock(terms, nbPop, static_cast<int32_t>(begin), static_cast<int32_t>(end),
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
  SumFrequencies(data, work);
  data.HtWithout = htWithout;
  CompleteGeneDiversity(data, work);
}

}  // namespace vantrel
