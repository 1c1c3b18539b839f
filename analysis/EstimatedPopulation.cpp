// The estimated population of a sample and the draws from it (see the header).
#include "analysis/EstimatedPopulation.h"

#include <algorithm>
#include <limits>

#include "base/Arithmetic.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

// base^exponent by repeated squaring, in extended precision.
Extended PowerOf(Extended base, uint64_t exponent) {
  // The loop takes the exponent's bits from the lowest up: exponent 5 (binary 101) multiplies in
  // base and base^4. Exponent 0 gives 1 for every base.
  Extended result = 1;
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result *= base;
    base *= base;
  }
  return result;
}

}  // namespace

const char* NameOf(Resampling resampling) {
  for (const ResamplingName& named : kResamplings) {
    if (named.resampling == resampling) return named.name;
  }
  return "";
}

std::optional<Resampling> ResamplingNamed(std::string_view name) {
  for (const ResamplingName& named : kResamplings) {
    if (name == named.name) return named.resampling;
  }
  return std::nullopt;
}

EstimatedPopulation EstimatePopulation(const std::vector<double>& counts) {
  EstimatedPopulation population;
  Extended genes = 0, singletons = 0, doubletons = 0;
  for (double count : counts) {
    genes += count;
    singletons += count == 1;
    doubletons += count == 2;
  }
  population.genes = Store(genes);
  population.detected.resize(counts.size());
  // Without singletons nothing counts as missed: the frequencies stand as observed and the other
  // fields keep their defaults (coverage 1, nothing added).
  if (singletons == 0) {
    for (std::size_t a = 0; a < counts.size(); ++a) population.detected[a] = Store(counts[a] / genes);
    return population;
  }
  // f0 (Chao et al. 2014) and C (Chao & Jost 2012); without doubletons,
  // the bias-corrected forms, which stay finite (docs/intervals.md).
  const Extended shrink = (genes - 1) / genes;
  // Counts 5, 2, 1, 1, 1 give N = 10, three singletons and one doubleton: f0 = 0.9 * 9 / 2 = 4.05,
  // missed = 27 / 29 and C = 1 - 0.3 * 27 / 29, about 0.721.
  const Extended undetected = doubletons > 0 ? shrink * singletons * singletons / (2 * doubletons)
                                             : shrink * singletons * (singletons - 1) / 2;
  const Extended missed = doubletons > 0 ? (genes - 1) * singletons / ((genes - 1) * singletons + 2 * doubletons)
                                         : (genes - 1) * (singletons - 1) / ((genes - 1) * (singletons - 1) + 2);
  const Extended coverage = 1 - singletons / genes * missed;
  population.undetected = Store(undetected);
  population.coverage = Store(coverage);
  // A lone singleton without doubletons comes here. A sample of one gene must not go further: its
  // only weight is 1 * (1 - 1)^1 = 0, and lambda would be 0 / 0.
  if (coverage == 1) {
    for (std::size_t a = 0; a < counts.size(); ++a) population.detected[a] = Store(counts[a] / genes);
    return population;
  }
  // λ = (1 - C) / Σ (X_i / N)(1 - X_i / N)^N over the sample's alleles.
  const uint64_t exponent = static_cast<uint64_t>(population.genes);
  Extended weights = 0;
  for (double count : counts) {
    if (count > 0) weights += count / genes * PowerOf(1 - count / genes, exponent);
  }
  const Extended lambda = (1 - coverage) / weights;
  population.lambda = Store(lambda);
  for (std::size_t a = 0; a < counts.size(); ++a) {
    const Extended share = counts[a] / genes;
    // Rare alleles lose the larger part of their share, and the results sum to 1 - lambda *
    // weights = C. In the example above lambda is about 2.207: the count of 5 goes from 0.5 to
    // 0.499, a singleton from 0.1 to 0.023.
    population.detected[a] = Store(share * (1 - lambda * PowerOf(1 - share, exponent)));
  }
  // Rounds up by way of Floor: 4.05 gives 5. The range is tested before the cast to 32 bits.
  const Extended added = -Floor(-undetected);
  if (added > std::numeric_limits<int32_t>::max()) {
    throw EArgument("The estimated population of a sample of " + std::to_string(exponent) +
                    " genes misses too many alleles to be drawn from");
  }
  population.added = static_cast<int32_t>(added);
  return population;
}

// The table is held by reference and read again by each Draw, so it must outlive the resampler.
EstimatedResampler::EstimatedResampler(const InputTable& table) : table_(table), alleles_(table.NbAll) {
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    std::vector<double> counts;
    for (int32_t a = 1; a <= table.NbAll; ++a) counts.push_back(table.Counts[a][p]);
    const EstimatedPopulation estimated = EstimatePopulation(counts);
    Population& population = populations_.emplace_back();
    population.genes = static_cast<uint64_t>(estimated.genes);
    // Taken before alleles_ grows: with 5 table alleles and 5 added by population 1, population
    // 2's own begin at 11.
    population.firstAdded = AddInt32(alleles_, 1, "the alleles of a drawn table");
    alleles_ = AddInt32(alleles_, estimated.added, "the alleles of a drawn table");
    // An empty sample keeps its entry, so that populations_ stays indexed by p - 1; Draw takes no
    // gene for it.
    if (population.genes == 0) continue;
    const double each = estimated.added > 0 ? Store((1 - Extended{estimated.coverage}) / estimated.added) : 0;
    Extended total = 0;
    for (double probability : estimated.detected) total += probability;
    total += Extended{each} * estimated.added;
    Extended sum = 0;
    // Dividing by total cancels the rounding of the stored probabilities.
    for (double probability : estimated.detected) population.upTo.push_back(Store((sum += probability) / total));
    for (int32_t k = 0; k < estimated.added; ++k) population.upTo.push_back(Store((sum += each) / total));
  }
}

InputTable EstimatedResampler::Draw(MersenneTwister64& generator) const {
  InputTable drawn;
  drawn.NbAll = alleles_;
  drawn.NbPop = table_.NbPop;
  drawn.RarefactionSize = table_.RarefactionSize;
  drawn.PopulationNames = table_.PopulationNames;
  drawn.AlleleNames = table_.AlleleNames;  // the undetected alleles go by their numbers
  drawn.PopulationLines = table_.PopulationLines;
  drawn.Counts = Rtens4(static_cast<std::size_t>(alleles_) + 1, table_.Counts.Cols());
  for (int32_t p = 1; p <= table_.NbPop; ++p) {
    const Population& population = populations_[static_cast<std::size_t>(p) - 1];
    // One generator output goes to each gene, population after population, so changing this order
    // changes the table that a given generator state yields.
    for (uint64_t gene = 0; gene < population.genes; ++gene) {
      const double u = static_cast<double>(generator() >> 11) * 0x1p-53;
      // An absent allele repeats the cumulative value before it and is never picked: with upTo
      // 0.5, 0.5, 1, a u of 0.5 gives k = 2.
      const auto k = static_cast<int32_t>(std::upper_bound(population.upTo.begin(), population.upTo.end(), u) -
                                          population.upTo.begin());
      // Categories count from 0, columns from 1: with NbAll 5 and firstAdded 11, k = 4 goes to
      // column 5 and k = 6 to column 12.
      drawn.Counts[k < table_.NbAll ? k + 1 : population.firstAdded + (k - table_.NbAll)][p] += 1;
    }
  }
  return drawn;
}

}  // namespace vantrel
