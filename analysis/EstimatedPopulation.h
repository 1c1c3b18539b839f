// The estimated population of a sample, from which the bootstrap may draw
// instead of from the sample itself: the sample's alleles with their
// frequencies lowered for the chance of missing them, and the alleles a
// sample of that size probably missed, each as likely as the others (Chao
// et al. 2014, Ecol. Monogr. 84:45-67, appendix; Chao & Jost 2012, Ecology
// 93:2533-2547, for the sample coverage). The undetected alleles of each
// population are its own: distinct from every allele of the table and from
// those of every other population. Formulas: docs/intervals.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/MersenneTwister.h"
#include "base/Table.h"

namespace vantrel {

// What a replicate draws from: each sample itself, or its estimated
// population, which adds the alleles a sample of that size probably missed
// (analysis/EstimatedPopulation.h).
enum class Resampling { Observed, Estimated };

struct ResamplingName {
  Resampling resampling;
  const char* name;  // as options and files give it
};
inline constexpr std::array<ResamplingName, 2> kResamplings{
    {{Resampling::Observed, "observed"}, {Resampling::Estimated, "estimated"}}};

const char* NameOf(Resampling resampling);
// The resampling of that name, or none.
std::optional<Resampling> ResamplingNamed(std::string_view name);

// The estimated population of a sample of whole counts.
struct EstimatedPopulation {
  double genes = 0;        // N
  double undetected = 0;   // f0, the alleles a sample of N genes probably missed
  double coverage = 1;     // C, the share of the population that the sample's alleles make up
  double lambda = 0;       // λ, which brings the sample's alleles' probabilities to C in all
  std::vector<double> detected;  // [a - 1]: the probability of the sample's allele a (0 where absent)
  int32_t added = 0;       // ceil(f0) undetected alleles, each of probability (1 - C) / added
};

// The estimated population of one sample, from its counts, whole numbers of
// 0 or more (as the bootstrap takes them). A sample without singletons is
// its own estimated population.
EstimatedPopulation EstimatePopulation(const std::vector<double>& counts);

// The drawn tables of the estimated populations of a table: each population
// draws as many genes as its sample holds, one at a time with replacement,
// from its estimated population. A drawn table holds the table's alleles and
// then, population after population, each one's undetected alleles. The
// counts must be whole numbers of 0 or more (Resampler checks them). A gene
// takes 53 bits of the generator as a fraction u in [0, 1) and the first
// category whose cumulative probability exceeds u.
class EstimatedResampler {
 public:
  explicit EstimatedResampler(const InputTable& table);
  // The alleles of a drawn table.
  int32_t Alleles() const { return alleles_; }
  // The table of one replicate, drawn with the generator.
  InputTable Draw(MersenneTwister64& generator) const;

 private:
  struct Population {
    uint64_t genes = 0;
    int32_t firstAdded = 0;      // the column of its first undetected allele
    std::vector<double> upTo;    // [k]: the probability of categories 0 .. k (the table's alleles, then its own)
  };
  const InputTable& table_;
  int32_t alleles_ = 0;
  std::vector<Population> populations_;  // [p - 1]
};

}  // namespace vantrel
