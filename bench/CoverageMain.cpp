// vantrel-coverage [TABLES] [REPLICATES] [SEED]: how often the bootstrap's
// 95 % percentile interval covers the true value, for Hk and Pb of the
// first population and for hS. Tables are drawn from known allele
// frequencies (8 populations, 6 alleles, 40 genes each, rarefaction to 20);
// the true value of a statistic is its expectation under that drawing,
// estimated as the mean over 20,000 further tables. Defaults: 300 tables,
// 200 replicates, seed 1. Prints the coverage of each statistic with its
// binomial standard error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/Bootstrap.h"

namespace {

using vantrel::InputTable;

constexpr int32_t kPopulations = 8, kAlleles = 6, kGenes = 40, kRarefaction = 20;

// Allele weights per population (per thousand): a shared skewed law, shifted
// from one population to the next.
uint64_t Weight(int32_t allele, int32_t population) {
  static const uint64_t base[kAlleles] = {400, 250, 150, 100, 60, 40};
  return base[(allele + population / 3) % kAlleles];
}

InputTable DrawTable(std::mt19937_64& generator) {
  InputTable table;
  table.NbAll = kAlleles;
  table.NbPop = kPopulations;
  table.RarefactionSize = kRarefaction;
  table.Counts = vantrel::Rtens4(kAlleles + 1, kPopulations + 1);
  for (int32_t p = 1; p <= kPopulations; ++p) {
    uint64_t total = 0;
    for (int32_t a = 0; a < kAlleles; ++a) total += Weight(a, p);
    for (int32_t gene = 0; gene < kGenes; ++gene) {
      uint64_t chosen = vantrel::UniformBelow(generator, total);
      int32_t a = 0;
      while (chosen >= Weight(a, p)) chosen -= Weight(a++, p);
      table.Counts[a + 1][p] += 1;
    }
  }
  return table;
}

struct Statistic {
  const char* name;
  double (*of)(const vantrel::Results&);
  std::size_t total;        // index in the totals, or
  std::size_t population;   // index in population 1's statistics
  bool isTotal;
};

}  // namespace

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 300;
  const int replicates = argc > 2 ? std::atoi(argv[2]) : 200;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const Statistic statistics[] = {
      {"Hk of population 1", [](const vantrel::Results& r) { return r.Hk[1]; }, 0, 2, false},
      {"Pb of population 1", [](const vantrel::Results& r) { return r.Pb[1]; }, 0, 5, false},
      {"hS", [](const vantrel::Results& r) { return r.hS; }, 5, 0, true},
  };
  std::mt19937_64 generator(seed);
  // The true values: expectations under the drawing.
  std::vector<double> truth(std::size(statistics));
  const int truthTables = 20000;
  for (int i = 0; i < truthTables; ++i) {
    const vantrel::Results results = vantrel::RunAnalysis(DrawTable(generator));
    for (std::size_t s = 0; s < std::size(statistics); ++s) {
      truth[s] += statistics[s].of(results) / truthTables;
    }
  }
  std::vector<int> covered(std::size(statistics));
  int failedTables = 0;
  for (int t = 0; t < tables; ++t) {
    const InputTable table = DrawTable(generator);
    const vantrel::BootstrapSummary summary =
        vantrel::Bootstrap(table, {replicates, seed * 1000003 + static_cast<uint64_t>(t), 0.95});
    failedTables += summary.failed > 0;
    for (std::size_t s = 0; s < std::size(statistics); ++s) {
      const vantrel::BootstrapInterval& interval =
          statistics[s].isTotal ? summary.totals[statistics[s].total]
                                : summary.populations[0][statistics[s].population];
      covered[s] += interval.lo <= truth[s] && truth[s] <= interval.hi;
    }
  }
  std::printf("%d tables, %d replicates each, seed %llu (%d tables had failed replicates)\n",
              tables, replicates, static_cast<unsigned long long>(seed), failedTables);
  for (std::size_t s = 0; s < std::size(statistics); ++s) {
    const double share = static_cast<double>(covered[s]) / tables;
    std::printf("%-20s true %.6f  covered %.1f %% (± %.1f)\n", statistics[s].name, truth[s],
                100 * share, 100 * std::sqrt(share * (1 - share) / tables));
  }
  return 0;
}
