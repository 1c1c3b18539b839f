// The rarefaction curve. Alleles of equal count in a sample have identical
// absence products, so a sample's products are computed once per distinct
// count, each carried one factor further per g: the value after g factors
// is the run's absence probability at n = g, with the run's rounding. Pb
// and the private richness add their terms allele by allele in ascending
// order, rounding each sum to double as the run does.
//
// The variance works on counts as well: the probability that two alleles
// are both absent depends only on the sum of their counts, so the pairs of
// alleles become pairs of distinct counts (with the pairs within one count),
// and the products are computed once per distinct count or sum of two
// counts, in extended precision without rounding to double between factors
// (the covariances are small differences of such products).
//
// Work: populations go to separate threads for the variance, and, block of
// sizes g by block, for the products and Pb; the sizes g of a block then go
// to separate threads for the private richness. No value depends on the
// number of threads.
#include "analysis/RarefactionCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"
#include "base/Arithmetic.h"
#include "base/MemoryGuard.h"

namespace vantrel {
namespace {

constexpr int64_t kPopulationsPerBlock = 8;
// Sizes g whose absence products are kept at once for the private richness.
constexpr int32_t kSizesPerBlock = 32;
// Sizes g over which the standard errors' products are carried at once
// where no standard error is asked for.
constexpr int32_t kSizesAtOnce = 4;

// The largest g, at most n, for which a sample of `size` genes holds g genes.
int32_t LargestSizeWithin(Extended size, int32_t n) {
  if (size >= n) return n;
  return size >= 1 ? static_cast<int32_t>(Floor(size)) : 0;
}

// The run's absence probability after factor g (the product of g factors,
// each rounded to double as it is applied) from the one after factor g - 1
// (1 before the first): 0 once fewer than g genes carry other alleles.
double NextAbsence(double previous, double size, Extended others, int32_t g) {
  if (Extended(g) > others) return 0;
  return Store(Divide((others - (g - 1)) * previous, Extended{size} - (g - 1)));
}

// The same for the pooled sample, on whole numbers as the run forms them.
double NextPooledAbsence(double previous, int32_t tot, int32_t others, int32_t g) {
  if (others < g) return 0;
  return Store(Divide(Extended(SubtractInt32(others, g - 1, "Tot - AlleleTotal - k")) * previous,
                      SubtractInt32(tot, g - 1, "Tot - k")));
}

// An allele of a population with a non-zero count, and the index of its
// count among the population's distinct counts.
struct Held {
  int32_t allele;
  int32_t countClass;
};

// One population: its alleles grouped by count, and the run's absence
// product of each distinct count after the last factor applied.
struct Sample {
  double size = 0;
  int32_t top = 0;              // values exist for g = 1 .. top
  std::vector<Held> held;       // ascending allele
  std::vector<double> counts;   // distinct non-zero counts, ascending
  std::vector<int64_t> copies;  // how many alleles hold each count
  std::vector<double> absent;   // per count
  std::vector<double> block;    // [count class][g - first g of the block]
};

Sample GroupByCount(const InputTable& table, int32_t p, double size, int32_t n) {
  Sample sample;
  sample.size = size;
  sample.top = LargestSizeWithin(size, n);
  // The column of counts is read once: the alleles held, then their classes.
  std::vector<double> heldCounts;
  for (int32_t a = 1; a <= table.NbAll; ++a) {
    const double count = table.Counts[a][p];
    if (count == 0) continue;
    sample.held.push_back({a, 0});
    heldCounts.push_back(count);
  }
  sample.counts = heldCounts;
  std::sort(sample.counts.begin(), sample.counts.end());
  sample.counts.erase(std::unique(sample.counts.begin(), sample.counts.end()), sample.counts.end());
  sample.copies.assign(sample.counts.size(), 0);
  for (std::size_t i = 0; i < sample.held.size(); ++i) {
    const auto countClass = static_cast<int32_t>(
        std::lower_bound(sample.counts.begin(), sample.counts.end(), heldCounts[i]) - sample.counts.begin());
    sample.held[i].countClass = countClass;
    ++sample.copies[countClass];
  }
  sample.absent.assign(sample.counts.size(), 1.0);
  return sample;
}

// The variance of the number of alleles among g genes of one sample, for
// g = from .. last (at most its top), written as standard errors.
//   Var = sum_i Q_i (1 - Q_i) + 2 sum_{i<j} (Q_ij - Q_i Q_j),
// with Q_i the absence probability of allele i and Q_ij that of i and j
// together, the absence product for the sum of their counts. Over distinct
// counts c, d held by m_c, m_d alleles:
//   sum_c m_c Q_c (1 - Q_c) + 2 sum_{c<d} m_c m_d (Q_{c+d} - Q_c Q_d)
//                           + sum_c m_c (m_c - 1) (Q_{2c} - Q_c^2).
void StandardErrors(const Sample& sample, int32_t from, int32_t last, CurveValues& standardErrors) {
  const std::size_t classes = sample.counts.size();
  // Every count and every sum of two counts whose pair exists, once each.
  std::vector<Extended> values(sample.counts.begin(), sample.counts.end());
  for (std::size_t c = 0; c < classes; ++c) {
    for (std::size_t d = c; d < classes; ++d) {
      if (d > c || sample.copies[c] > 1) values.push_back(Extended{sample.counts[c]} + sample.counts[d]);
    }
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  // The place of a value in `values`, searched from `start` on.
  auto indexOf = [&](Extended value, std::size_t start) {
    return static_cast<uint32_t>(std::lower_bound(values.begin() + static_cast<std::ptrdiff_t>(start), values.end(),
                                                  value) -
                                 values.begin());
  };
  struct Pair {
    uint32_t first, second, joint;
    Extended weight;  // m_c m_d, or m_c (m_c - 1) / 2 within one count
  };
  std::vector<Pair> pairs;
  std::vector<uint32_t> single(classes);
  for (std::size_t c = 0; c < classes; ++c) single[c] = indexOf(sample.counts[c], 0);
  for (std::size_t c = 0; c < classes; ++c) {
    const Extended copies = static_cast<Extended>(sample.copies[c]);
    uint32_t joint = 0;  // the sums of count c with the counts from c on ascend
    for (std::size_t d = c; d < classes; ++d) {
      const Extended weight =
          d > c ? copies * static_cast<Extended>(sample.copies[d]) : copies * (copies - 1) / 2;
      if (weight == 0) continue;
      joint = indexOf(Extended{sample.counts[c]} + sample.counts[d], joint);
      pairs.push_back({single[c], single[d], joint, weight});
    }
  }

  // Values in ascending order leave fewer genes to the others: those whose
  // product is 0 (fewer than g other genes) are the last ones, `live` marks
  // where they start.
  std::vector<Extended> others(values.size()), absent(values.size(), 1);
  for (std::size_t v = 0; v < values.size(); ++v) others[v] = Extended{sample.size} - values[v];
  std::size_t live = values.size();
  const int32_t end = std::min(last, sample.top);
  int32_t g = 1;
  // Below `from` only the products are carried on: kSizesAtOnce sizes at a
  // time, each product kept in a register from one size to the next, the
  // same factors in the same order as one size at a time (the loop after
  // this one). The products that reach 0 within the sizes are 0 after them.
  for (; g + kSizesAtOnce <= std::min(from, end + 1); g += kSizesAtOnce) {
    const int32_t next = g + kSizesAtOnce;
    while (live > 0 && Extended(next - 1) > others[live - 1]) absent[--live] = 0;
    Extended reciprocals[kSizesAtOnce];
    for (int32_t k = 0; k < kSizesAtOnce; ++k) reciprocals[k] = 1 / (Extended{sample.size} - (g + k - 1));
    for (std::size_t v = 0; v < live; ++v) {
      Extended product = absent[v];
      for (int32_t k = 0; k < kSizesAtOnce; ++k) product *= (others[v] - (g + k - 1)) * reciprocals[k];
      absent[v] = product;
    }
  }
  for (; g <= end; ++g) {
    while (live > 0 && Extended(g) > others[live - 1]) absent[--live] = 0;
    const Extended reciprocal = 1 / (Extended{sample.size} - (g - 1));
    for (std::size_t v = 0; v < live; ++v) absent[v] *= (others[v] - (g - 1)) * reciprocal;
    if (g < from) continue;
    Extended variance = 0;
    for (std::size_t c = 0; c < classes; ++c) {
      const Extended q = absent[single[c]];
      variance += static_cast<Extended>(sample.copies[c]) * q * (1 - q);
    }
    // Four running sums, taking every fourth pair, so that the additions
    // do not wait on each other; each kept in a register, not in memory.
    auto term = [&](const Pair& pair) {
      return pair.weight * (absent[pair.joint] - absent[pair.first] * absent[pair.second]);
    };
    Extended partial0 = 0, partial1 = 0, partial2 = 0, partial3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= pairs.size(); i += 4) {
      partial0 += term(pairs[i]);
      partial1 += term(pairs[i + 1]);
      partial2 += term(pairs[i + 2]);
      partial3 += term(pairs[i + 3]);
    }
    if (i < pairs.size()) partial0 += term(pairs[i]);
    if (i + 1 < pairs.size()) partial1 += term(pairs[i + 1]);
    if (i + 2 < pairs.size()) partial2 += term(pairs[i + 2]);
    const Extended covariance = (partial0 + partial1) + (partial2 + partial3);
    // One gene holds exactly one allele: at g = 1 the variance is 0, where
    // the sums above leave the rounding error of their cancelling terms
    // (some 1e-15 with a few hundred alleles). A true variance of 0 at
    // g = size may come out a rounding error below 0.
    standardErrors[g] =
        g == 1 ? 0.0 : Store(SquareRoot(std::max<Extended>(variance + 2 * covariance, 0)));
  }
}

// The run's absence products of sizes first .. last of one sample (at most
// its top) into its block, and its Pb at those of them from `from` on (the
// products below are only steps towards them).
void AdvanceSample(Sample& sample, int32_t first, int32_t last, int32_t from, CurveValues& richness) {
  const int32_t end = std::min(last, sample.top);
  if (first > end) return;
  const std::size_t width = static_cast<std::size_t>(last - first + 1);
  sample.block.resize(sample.counts.size() * width);
  for (std::size_t c = 0; c < sample.counts.size(); ++c) {
    const Extended others = Extended{sample.size} - sample.counts[c];
    for (int32_t g = first; g <= end; ++g) {
      sample.absent[c] = NextAbsence(sample.absent[c], sample.size, others, g);
      sample.block[c * width + (g - first)] = sample.absent[c];
    }
  }
  // Alleles of count 0 are left out: their absence probability is exactly
  // 1 and adding the term 1 - 1 = 0 leaves a sum unchanged.
  const int32_t start = std::max(first, from);
  std::vector<double> sums(width, 0.0);
  for (const Held& allele : sample.held) {
    const double* absent = &sample.block[allele.countClass * width];
    for (int32_t g = start; g <= end; ++g) {
      sums[g - first] = Store((1 - Extended{absent[g - first]}) + sums[g - first]);
    }
  }
  for (int32_t g = start; g <= end; ++g) richness[g] = sums[g - first];
}

// The populations holding an allele, with the count class each holds it in.
struct Holder {
  int32_t population;
  int32_t countClass;
};

// Private richness at sizes first .. last, from the samples' blocks:
//   private_p = sum over alleles of (1 - Q_ap) prod_{q != p} Q_aq,
// the product over the other populations from the products before and
// after p among the populations holding the allele (the others have Q = 1).
// rows[i] is where holder i's products of the block (from blockFirst) lie.
void PrivateRichness(const std::vector<const double*>& rows, const std::vector<std::size_t>& start,
                     const std::vector<Holder>& holders, int32_t blockFirst, int32_t first, int32_t last,
                     std::vector<PopulationCurve>& curves) {
  const std::size_t populations = curves.size();
  std::vector<double> sums(populations), absent;
  std::vector<Extended> after;
  for (int32_t g = first; g <= last; ++g) {
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::size_t a = 1; a + 1 < start.size(); ++a) {
      const std::size_t begin = start[a], count = start[a + 1] - begin;
      if (count == 0) continue;
      absent.resize(count);
      after.resize(count);
      for (std::size_t i = 0; i < count; ++i) absent[i] = rows[begin + i][g - blockFirst];
      after[count - 1] = 1;
      for (std::size_t i = count - 1; i > 0; --i) after[i - 1] = after[i] * absent[i];
      Extended before = 1;
      for (std::size_t i = 0; i < count; ++i) {
        double& sum = sums[holders[begin + i].population];
        sum = Store((1 - Extended{absent[i]}) * before * after[i] + sum);
        before *= absent[i];
      }
    }
    for (std::size_t p = 1; p < populations; ++p) curves[p].Private[g] = sums[p];
  }
}

void PooledRichness(const Results& data, int32_t top, CurveValues& richness) {
  std::vector<int32_t> totals(data.AlleleTotal.begin() + 1, data.AlleleTotal.end());
  std::sort(totals.begin(), totals.end());
  totals.erase(std::unique(totals.begin(), totals.end()), totals.end());
  std::vector<std::size_t> classOf(data.AlleleTotal.size());
  std::vector<int32_t> others(totals.size());
  for (std::size_t c = 0; c < totals.size(); ++c) {
    others[c] = SubtractInt32(data.Tot, totals[c], "Tot - AlleleTotal");
  }
  for (int32_t a = 1; a <= data.NbAll; ++a) {
    classOf[a] = static_cast<std::size_t>(
        std::lower_bound(totals.begin(), totals.end(), data.AlleleTotal[a]) - totals.begin());
  }
  std::vector<double> absent(totals.size(), 1.0);
  for (int32_t g = 1; g <= top; ++g) {
    for (std::size_t c = 0; c < totals.size(); ++c) {
      absent[c] = NextPooledAbsence(absent[c], data.Tot, others[c], g);
    }
    double sum = 0;
    for (int32_t a = 1; a <= data.NbAll; ++a) sum = Store((Extended{sum} + 1) - absent[classOf[a]]);
    richness[g] = sum;
  }
}

// The populations holding each allele, in ascending order, for the private
// richness: those of allele a are list[start[a]] .. list[start[a + 1] - 1].
struct AlleleHolders {
  std::vector<std::size_t> start;
  std::vector<Holder> list;
};

AlleleHolders HoldersOf(const std::vector<Sample>& samples, int32_t nbAll) {
  AlleleHolders holders;
  holders.start.assign(static_cast<std::size_t>(std::max(nbAll, 0)) + 2, 0);
  const auto populations = static_cast<int32_t>(samples.size()) - 1;
  for (int32_t p = 1; p <= populations; ++p) {
    for (const Held& allele : samples[p].held) ++holders.start[allele.allele + 1];
  }
  for (std::size_t a = 1; a < holders.start.size(); ++a) holders.start[a] += holders.start[a - 1];
  holders.list.resize(holders.start.back());
  std::vector<std::size_t> next(holders.start.begin(), holders.start.end() - 1);
  for (int32_t p = 1; p <= populations; ++p) {
    for (const Held& allele : samples[p].held) holders.list[next[allele.allele]++] = {p, allele.countClass};
  }
  return holders;
}

// Every value of the curve for g = 1 .. LargestSize, undefined, with the
// populations' names.
void SizeCurve(RarefactionCurve& curve, const InputTable& table) {
  const std::size_t sizes = static_cast<std::size_t>(curve.LargestSize) + 1;
  EnsureMemoryFor((table.NbPop + 2.0) * static_cast<double>(sizes) * 3 * static_cast<double>(sizeof(CurveValue)),
                  table.NbAll, table.NbPop);
  const std::vector<std::string> names = PopulationNames(table);
  curve.Populations.resize(static_cast<std::size_t>(table.NbPop) + 1);
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    PopulationCurve& population = curve.Populations[p];
    population.Name = names[p];
    population.Pb.resize(sizes);
    population.SePb.resize(sizes);
    population.Private.resize(sizes);
  }
  curve.RT.resize(sizes);
  curve.RS.resize(sizes);
  curve.RST.resize(sizes);
}

// RS, the mean of the populations' Pb, and RST from it and RT, for g =
// first .. last, where every population has a value.
void MeanAndDifferentiation(RarefactionCurve& curve, int32_t first, int32_t last) {
  const auto nbPop = static_cast<int32_t>(curve.Populations.size()) - 1;
  for (int32_t g = first; g <= last; ++g) {
    double mean = 0;
    for (int32_t p = 1; p <= nbPop; ++p) {
      mean = Store(Extended{*curve.Populations[p].Pb[g]} / nbPop + mean);
    }
    curve.RS[g] = mean;
    const std::optional<double> pooled = curve.RT[g];
    // At g = 1, RT is 1 in exact arithmetic: the computed RT - 1 is rounding.
    if (g > 1 && pooled && Extended{*pooled} - 1 != 0) {
      curve.RST[g] = Store(Divide(Extended{*pooled} - mean, Extended{*pooled} - 1));
    }
  }
}

// Where the curve of a table to `requested` ends: `requested`, or the
// largest sample when no sample is as large.
int32_t CurveEnd(const Results& data, int32_t requested) {
  int32_t n = LargestSizeWithin(data.Tot, requested);
  for (int32_t p = 1; p <= data.NbPop; ++p) n = std::max(n, LargestSizeWithin(data.N[p], requested));
  return n;
}

// What the curve to `requested` (at least 0) says about where it stops: at
// the largest sample, and for each sample and the pooled one smaller than
// its end, from which g on it has no values.
std::vector<std::string> CurveWarnings(const InputTable& table, const Results& data, int32_t requested) {
  std::vector<std::string> warnings;
  const int32_t n = CurveEnd(data, requested);
  if (n < requested) {
    warnings.push_back("no sample is as large as n = " + std::to_string(requested) +
                       ": the curve stops at g = " + std::to_string(n));
  }
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    const int32_t top = LargestSizeWithin(data.N[p], n);
    if (top < n) {
      warnings.push_back("the sample of population " + ShownNameOrNumber(table.PopulationNames, p) +
                         " is smaller than g = " + std::to_string(top + 1) + ": no values for it from there on");
    }
  }
  const int32_t pooledTop = LargestSizeWithin(data.Tot, n);
  if (pooledTop < n) {
    warnings.push_back("the pooled sample is smaller than g = " + std::to_string(pooledTop + 1) +
                       ": no RT or RST from there on");
  }
  return warnings;
}

// Which values of a curve are formed: Pb, RT, RS and RST from `from` on;
// the standard errors and the private richness from `detailFrom` to
// `detailEnd`, and beyond detailEnd the standard errors of the populations
// that `beyond` names (when given), every other value empty.
struct Extent {
  int32_t from = 1;
  int32_t detailFrom = 1;
  int32_t detailEnd = std::numeric_limits<int32_t>::max();
  const ErrorsBeyondN* beyond = nullptr;
};

// The values of the curve to `requested` (at least 0) that `extent` asks
// for, without its warnings.
RarefactionCurve CurveValuesTo(const InputTable& table, const Results& data, int32_t requested,
                               const Extent& extent) {
  RarefactionCurve curve;
  const int32_t nbPop = data.NbPop;
  const int32_t n = CurveEnd(data, requested);
  const int32_t from = extent.from;
  curve.LargestSize = n;
  SizeCurve(curve, table);

  std::vector<Sample> samples(static_cast<std::size_t>(nbPop) + 1);
  ParallelFor(1, int64_t{nbPop} + 1, kPopulationsPerBlock, [&](int64_t begin, int64_t end) {
    for (int64_t p = begin; p < end; ++p) {
      samples[p] = GroupByCount(table, static_cast<int32_t>(p), data.N[p], n);
      const int32_t last = std::min(samples[p].top, extent.detailEnd);
      // For figures (`beyond`), a sample that ends before detailFrom keeps
      // its standard error at its end: they read whether a curve has any.
      const int32_t first = extent.beyond != nullptr ? std::min(extent.detailFrom, last) : extent.detailFrom;
      StandardErrors(samples[p], first, last, curve.Populations[p].SePb);
    }
  });
  int32_t everyPopulation = nbPop > 0 ? n : 0;  // largest g that every population holds
  for (int32_t p = 1; p <= nbPop; ++p) everyPopulation = std::min(everyPopulation, samples[p].top);

  const AlleleHolders holders = HoldersOf(samples, data.NbAll);
  std::vector<const double*> rows(holders.list.size());  // where each holder's products of a block lie

  for (int32_t first = 1; first <= n; first += kSizesPerBlock) {
    const int32_t last = std::min(n, first + kSizesPerBlock - 1);
    ParallelFor(1, int64_t{nbPop} + 1, kPopulationsPerBlock, [&](int64_t begin, int64_t end) {
      for (int64_t p = begin; p < end; ++p) AdvanceSample(samples[p], first, last, from, curve.Populations[p].Pb);
    });
    const int32_t privateFirst = std::max(first, extent.detailFrom);
    const int32_t privateLast = std::min({last, everyPopulation, extent.detailEnd});
    if (privateFirst > privateLast) continue;
    // Every sample holds these sizes: its block is this block's.
    const std::size_t width = static_cast<std::size_t>(last - first + 1);
    for (std::size_t i = 0; i < holders.list.size(); ++i) {
      const Holder& holder = holders.list[i];
      rows[i] = &samples[holder.population].block[holder.countClass * width];
    }
    ParallelFor(privateFirst, int64_t{privateLast} + 1, 1, [&](int64_t begin, int64_t end) {
      PrivateRichness(rows, holders.start, holders.list, first, static_cast<int32_t>(begin),
                      static_cast<int32_t>(end - 1), curve.Populations);
    });
  }

  PooledRichness(data, LargestSizeWithin(data.Tot, n), curve.RT);
  // RT below `from` was only a step towards the sizes asked for.
  for (int32_t g = 1; g < from && g <= n; ++g) curve.RT[g].reset();

  MeanAndDifferentiation(curve, std::max(from, 1), everyPopulation);

  if (extent.beyond != nullptr && *extent.beyond) {
    std::vector<int32_t> banded = (*extent.beyond)(curve, std::max(table.RarefactionSize, 0));
    std::erase_if(banded, [&](int32_t p) { return p < 1 || p > nbPop; });
    ParallelFor(0, static_cast<int64_t>(banded.size()), 1, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) {
        const Sample& sample = samples[banded[i]];
        StandardErrors(sample, 1, sample.top, curve.Populations[banded[i]].SePb);
      }
    });
  }
  return curve;
}

// The part g = from .. end of a curve's values, every other g empty.
RarefactionCurve CurvePart(const RarefactionCurve& whole, const InputTable& table, int32_t from, int32_t end) {
  RarefactionCurve part;
  part.LargestSize = end;
  SizeCurve(part, table);
  const auto copy = [&](const CurveValues& values, CurveValues& into) {
    for (int32_t g = std::max(from, 1); g <= end; ++g) into[g] = values[g];
  };
  for (std::size_t p = 1; p < part.Populations.size(); ++p) {
    copy(whole.Populations[p].Pb, part.Populations[p].Pb);
    copy(whole.Populations[p].SePb, part.Populations[p].SePb);
    copy(whole.Populations[p].Private, part.Populations[p].Private);
  }
  copy(whole.RT, part.RT);
  copy(whole.RS, part.RS);
  copy(whole.RST, part.RST);
  return part;
}

// The table's sample sizes (N, Tot, AlleleTotal) as the run forms them: the
// run's own when given, else formed here, into `formed`, from a copy of the
// counts.
const Results& CurveSizes(const InputTable& table, const Results* run, AnalysisData& formed) {
  if (run != nullptr) return *run;
  EnsureMemoryFor((table.NbAll + 1.0) * (table.NbPop + 1.0) * 48, table.NbAll, table.NbPop);
  formed = AnalysisData(table, Rtens4(table.Counts), Engine::Fast);  // no absence probabilities
  ComputeSampleSizes(formed);
  return formed;
}

}  // namespace

RarefactionCurve ComputeRarefactionCurve(const InputTable& table, int32_t from, const Results* run) {
  AnalysisData formed;
  const Results& data = CurveSizes(table, run, formed);
  const int32_t requested = std::max(table.RarefactionSize, 0);
  RarefactionCurve curve = CurveValuesTo(table, data, requested, {from, from});
  curve.Warnings = CurveWarnings(table, data, requested);
  return curve;
}

CarriedCurve ComputeCarriedCurve(const InputTable& table, int32_t further, int32_t from, const ErrorsBeyondN& beyond,
                                 const Results* run) {
  AnalysisData formed;
  const Results& data = CurveSizes(table, run, formed);
  const int32_t requested = std::max(table.RarefactionSize, 0);
  CarriedCurve curves;
  const Extent extent = beyond ? Extent{1, from, std::max(requested, 1), &beyond} : Extent{};
  curves.carried = CurveValuesTo(table, data, std::max(further, requested), extent);
  curves.carried.Warnings = CurveWarnings(table, data, std::max(further, requested));
  curves.curve = CurvePart(curves.carried, table, from, CurveEnd(data, requested));
  curves.curve.Warnings = CurveWarnings(table, data, requested);
  return curves;
}

}  // namespace vantrel
