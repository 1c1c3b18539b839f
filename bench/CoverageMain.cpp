// vantrel-coverage [TABLES] [REPLICATES] [SEED] [DESIGN...]: how often each
// kind of bootstrap interval at a nominal 95 % covers the true value of
// every statistic that varies from sample to sample (the totals, and each
// statistic of population 1), in several designs: few and many alleles,
// small and large samples, even and uneven frequencies, 3 to 50
// populations. Each design draws tables from known allele frequencies (each
// population's genes drawn one at a time with replacement); the true value
// of a statistic is its expectation under that drawing, estimated as the
// mean over 4,000 further tables. Every table is bootstrapped twice, once
// from its samples and once from their estimated populations
// (analysis/EstimatedPopulation.h); all kinds of one resampling are
// computed from the same replicates. Prints, per design, a table of the share covered and its
// binomial standard error, the Monte-Carlo error of the figure (its error
// from the true value's estimate is far smaller). Defaults: 200 tables,
// 200 replicates, seed 1, every design.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/Bootstrap.h"
#include "base/Errors.h"

namespace {

using vantrel::InputTable;
using vantrel::IntervalKind;

struct Design {
  const char* name;
  const char* description;
  int32_t populations, alleles, genes, rarefaction;
  bool even;  // even frequencies, or a skewed law (1 / allele)
};

const Design kDesigns[] = {
    {"few-small", "3 populations, 4 alleles, 20 genes each, n = 10, uneven", 3, 4, 20, 10, false},
    {"few-even", "8 populations, 6 alleles, 40 genes each, n = 20, even", 8, 6, 40, 20, true},
    {"few-uneven", "8 populations, 6 alleles, 40 genes each, n = 20, uneven", 8, 6, 40, 20, false},
    {"many-large", "10 populations, 40 alleles, 300 genes each, n = 150, uneven", 10, 40, 300, 150, false},
    {"many-populations", "50 populations, 15 alleles, 60 genes each, n = 30, uneven", 50, 15, 60, 30, false},
};

// Allele weights (per million) of a population: the design's law, shifted
// from one population to the next, so that populations differ.
uint64_t Weight(const Design& design, int32_t allele, int32_t population) {
  const int32_t rank = (allele + population / 3) % design.alleles;
  return design.even ? 1000 : 1000000 / static_cast<uint64_t>(rank + 1);
}

InputTable DrawTable(const Design& design, vantrel::MersenneTwister64& generator) {
  InputTable table;
  table.NbAll = design.alleles;
  table.NbPop = design.populations;
  table.RarefactionSize = design.rarefaction;
  table.Counts = vantrel::Rtens4(static_cast<std::size_t>(design.alleles) + 1,
                                 static_cast<std::size_t>(design.populations) + 1);
  for (int32_t p = 1; p <= design.populations; ++p) {
    uint64_t total = 0;
    for (int32_t a = 0; a < design.alleles; ++a) total += Weight(design, a, p);
    for (int32_t gene = 0; gene < design.genes; ++gene) {
      uint64_t chosen = vantrel::UniformBelow(generator, total);
      int32_t a = 0;
      while (chosen >= Weight(design, a, p)) chosen -= Weight(design, a++, p);
      table.Counts[a + 1][p] += 1;
    }
  }
  return table;
}

// A statistic studied: an index into the totals, or into population 1's.
struct Studied {
  std::string name;
  bool total;
  std::size_t index;
};

std::vector<Studied> StudiedStatistics() {
  // The sample sizes and the table's sizes are the same in every table.
  const std::vector<std::string> fixed{"NbAll", "NbPop", "Tot", "MeanN", "HarmonicN", "N"};
  auto isFixed = [&](const std::string& name) {
    for (const std::string& f : fixed) {
      if (f == name) return true;
    }
    return false;
  };
  std::vector<Studied> studied;
  for (std::size_t s = 0; s < vantrel::kTotalStatistics.size(); ++s) {
    if (!isFixed(vantrel::kTotalStatistics[s].name)) studied.push_back({vantrel::kTotalStatistics[s].name, true, s});
  }
  for (std::size_t s = 0; s < vantrel::kPopulationStatistics.size(); ++s) {
    const std::string name = vantrel::kPopulationStatistics[s].name;
    if (!isFixed(name)) studied.push_back({name + " (population 1)", false, s});
  }
  return studied;
}

double ValueOf(const Studied& statistic, const vantrel::Results& results) {
  return statistic.total ? vantrel::kTotalStatistics[statistic.index].of(results)
                         : vantrel::kPopulationStatistics[statistic.index].of(results, 1);
}

const vantrel::BootstrapInterval& IntervalOf(const Studied& statistic, const vantrel::BootstrapSummary& summary) {
  return statistic.total ? summary.totals[statistic.index] : summary.populations[0][statistic.index];
}

void Study(const Design& design, int tables, int replicates, uint64_t seed) {
  const std::vector<Studied> studied = StudiedStatistics();
  std::vector<IntervalKind> kinds;
  for (const vantrel::IntervalKindName& kind : vantrel::kIntervalKinds) kinds.push_back(kind.kind);
  // [resampling * kinds + kind]: the columns
  const std::size_t columns = vantrel::kResamplings.size() * kinds.size();
  vantrel::MersenneTwister64 generator(seed);
  std::vector<double> truth(studied.size());
  const int truthTables = 4000;
  int truthFailed = 0;
  for (int i = 0; i < truthTables; ++i) {
    try {
      const vantrel::Results results = vantrel::RunAnalysis(DrawTable(design, generator));
      for (std::size_t s = 0; s < studied.size(); ++s) truth[s] += ValueOf(studied[s], results);
    } catch (const vantrel::Exception&) {
      ++truthFailed;
    }
  }
  for (double& value : truth) value /= truthTables - truthFailed;
  // [kind][statistic]: tables whose interval covered the truth, and tables
  // that gave an interval at all.
  std::vector<std::vector<int>> covered(columns, std::vector<int>(studied.size()));
  std::vector<std::vector<int>> given(columns, std::vector<int>(studied.size()));
  int studiedTables = 0, failedTables = 0;
  for (int t = 0; t < tables; ++t) {
    const InputTable table = DrawTable(design, generator);
    try {
      const vantrel::Results estimate = vantrel::RunAnalysis(table);
      std::vector<vantrel::BootstrapSummary> summaries;
      for (const vantrel::ResamplingName& resampling : vantrel::kResamplings) {
        const vantrel::BootstrapOptions options{replicates, seed * 1000003 + static_cast<uint64_t>(t), 0.95,
                                                IntervalKind::Centred, resampling.resampling};
        for (vantrel::BootstrapSummary& summary : vantrel::BootstrapEveryKind(table, estimate, options, kinds)) {
          summaries.push_back(std::move(summary));
        }
      }
      ++studiedTables;
      for (std::size_t k = 0; k < columns; ++k) {
        for (std::size_t s = 0; s < studied.size(); ++s) {
          const vantrel::BootstrapInterval& interval = IntervalOf(studied[s], summaries[k]);
          given[k][s] += !std::isnan(interval.lo);
          covered[k][s] += interval.lo <= truth[s] && truth[s] <= interval.hi;
        }
      }
    } catch (const vantrel::Exception&) {
      ++failedTables;  // the run of the drawn table itself fails
    }
  }
  std::printf("\n### %s: %s\n\n%d tables studied (%d more whose run failed), %d replicates each, seed %llu; "
              "true values from %d tables\n\n",
              design.name, design.description, studiedTables, failedTables, replicates,
              static_cast<unsigned long long>(seed), truthTables - truthFailed);
  std::printf("| statistic | true value |");
  for (const vantrel::ResamplingName& resampling : vantrel::kResamplings) {
    for (const vantrel::IntervalKindName& kind : vantrel::kIntervalKinds) {
      std::printf(" %s %s |", resampling.name, kind.name);
    }
  }
  std::printf("\n|---|---|");
  for (std::size_t k = 0; k < columns; ++k) std::printf("---|");
  std::printf("\n");
  for (std::size_t s = 0; s < studied.size(); ++s) {
    std::printf("| %s | %.5g |", studied[s].name.c_str(), truth[s]);
    for (std::size_t k = 0; k < columns; ++k) {
      const double share = static_cast<double>(covered[k][s]) / studiedTables;
      std::printf(" %.1f (± %.1f)%s |", 100 * share, 100 * std::sqrt(share * (1 - share) / studiedTables),
                  given[k][s] < studiedTables ? "*" : "");
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 200;
  const int replicates = argc > 2 ? std::atoi(argv[2]) : 200;
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  std::printf("Share of intervals at a nominal 95 %% that cover the true value, in %%, with its "
              "Monte-Carlo standard error; * : some tables gave no interval of that kind (counted "
              "as not covering).\n");
  for (const Design& design : kDesigns) {
    bool chosen = argc <= 4;
    for (int i = 4; i < argc; ++i) chosen = chosen || design.name == std::string(argv[i]);
    if (chosen) Study(design, tables, replicates, seed);
    std::fflush(stdout);
  }
  return 0;
}
