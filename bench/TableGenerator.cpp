/*
 * Draws synthetic count tables from a named shape and a seed, and writes them out as text. One
 * random generator feeds the weights, the sample sizes and the gene draws in turn, so adding or
 * reordering a draw changes all that follows it.
 */
#include "TableGenerator.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace vantrel::bench {

TableShape ShapeByName(const std::string& name) {
  // Populations, alleles, rarefaction size, then the range of sample sizes. In each shape the
  // smallest sample is twice the rarefaction size, so every population reaches it.
  if (name == "S") return {30, 50, 10, 20, 200};
  if (name == "M") return {300, 300, 50, 100, 1000};
  if (name == "L") return {1000, 1000, 100, 200, 2000};
  if (name == "XL") return {3000, 2000, 100, 200, 2000};
  throw std::invalid_argument("unknown shape '" + name + "' (S, M, L or XL)");
}

InputTable GenerateTable(const TableShape& shape, uint64_t seed) {
  std::mt19937_64 random(seed);
  InputTable data;
  data.NbAll = shape.alleles;
  data.NbPop = shape.populations;
  data.RarefactionSize = shape.rarefactionSize;
  data.Counts = Rtens4(static_cast<std::size_t>(shape.alleles) + 1,
                       static_cast<std::size_t>(shape.populations) + 1);
  std::uniform_int_distribution<int32_t> sampleSize(shape.minSampleSize, shape.maxSampleSize);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::lognormal_distribution<double> perturbation(0.0, 1.0);
  std::vector<double> weights(static_cast<std::size_t>(shape.alleles));
  for (int32_t p = 1; p <= shape.populations; ++p) {
    for (int32_t a = 1; a <= shape.alleles; ++a) {
      // Common alleles are found almost everywhere, rare ones in few places.
      const double global = 1.0 / std::pow(a, 1.1);
      // The share is 1 up to a = 64 (8 / 8) and falls to 0.25 at a = 1024 (8 / 32).
      const double presence = std::min(1.0, 8.0 / std::sqrt(a));
      weights[a - 1] = uniform(random) < presence ? global * perturbation(random) : 0.0;
    }
    weights[0] += 1e-3;  // every population carries at least one allele
    std::discrete_distribution<int32_t> allele(weights.begin(), weights.end());
    const int32_t genes = sampleSize(random);
    // The distribution yields indices from 0, alleles count from 1; column p ends up summing to
    // `genes`.
    for (int32_t gene = 0; gene < genes; ++gene) data.Counts[allele(random) + 1][p] += 1;
  }
  return data;
}

std::string TableText(const InputTable& data) {
  std::string text = std::to_string(data.NbAll) + " " + std::to_string(data.NbPop) + " " +
                     std::to_string(data.RarefactionSize) + "\r\n";
  // One line per population, so Counts is written transposed.
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    for (int32_t a = 1; a <= data.NbAll; ++a) {
      if (a > 1) text += ' ';
      text += std::to_string(static_cast<long long>(data.Counts[a][p]));
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace vantrel::bench
