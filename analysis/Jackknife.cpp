#include "analysis/Jackknife.h"

#include <string>

#include "analysis/FastStages.h"
#include "analysis/Parallel.h"
#include "base/Arithmetic.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

// Populations per block of the pool: each costs a pooled rarefaction.
constexpr int64_t kPopulationsPerBlock = 4;

// A population's name for a message.
std::string NameOf(const Results& results, int32_t p) {
  return "\"" + results.PopulationNames[static_cast<std::size_t>(p)] + "\"";
}

// The pooled rarefied richness of the table without population p, from the
// whole numbers of the pooled stage: each allele total less p's rounded
// count, the total less p's rounded sample. Equal allele totals give equal
// products, so each is formed once, side by side with the others
// (FastPooledAbsenceByAllele).
double PooledRichnessWithout(const InputTable& table, const Results& results, int32_t p) {
  int32_t tot = results.Tot;
  std::vector<int32_t> alleleTotal(results.AlleleTotal.begin(), results.AlleleTotal.end());
  for (int32_t a = 1; a <= table.NbAll; ++a) {
    const int32_t rounded = RoundToInt32(table.Counts[a][p], "Tot");
    tot = SubtractInt32(tot, rounded, "Tot");
    alleleTotal[a] = SubtractInt32(alleleTotal[a], rounded, "AlleleTotal");
  }
  const std::vector<double> absent = FastPooledAbsenceByAllele(tot, alleleTotal, table.NbAll, table.RarefactionSize);
  double pbt = 0;
  for (int32_t a = 1; a <= table.NbAll; ++a) pbt = Store((Extended{pbt} + 1) - absent[a]);
  return pbt;
}

}  // namespace

void SummariseJackknife(JackknifeStatistic& statistic) {
  const std::size_t count = statistic.without.size();
  const Extended populations = static_cast<Extended>(count);
  Extended sum = 0;
  for (double value : statistic.without) sum += value;
  const Extended mean = sum / populations;
  Extended squares = 0;
  for (double value : statistic.without) squares += (value - mean) * (value - mean);
  statistic.se = Store(SquareRoot((populations - 1) / populations * squares));
  statistic.bias = Store((populations - 1) * (mean - statistic.value));
}

JackknifeTotals Jackknife(const InputTable& table, const Results& results) {
  const int32_t nbPop = results.NbPop;
  if (nbPop < 4) {
    throw EArgument("The jackknife needs at least four populations: each table without one "
                    "of them must keep three");
  }
  JackknifeTotals totals{{{"hS", results.hS, {}, 0, 0},
                          {"hT", results.hT, {}, 0, 0},
                          {"Gst", results.Gst, {}, 0, 0},
                          {"RS", results.RS, {}, 0, 0},
                          {"RT", results.Pbt, {}, 0, 0},
                          {"RST", results.RST, {}, 0, 0}}};
  for (JackknifeStatistic& statistic : totals) statistic.without.resize(static_cast<std::size_t>(nbPop));
  // Each population's values are its own: blocks of populations go to the
  // pool's threads, and the failure of the lowest population is raised.
  ParallelFor(1, int64_t{nbPop} + 1, kPopulationsPerBlock, [&](int64_t begin, int64_t end) {
    for (auto p = static_cast<int32_t>(begin); p < end; ++p) {
      const double hS = results.HsWithout[p];
      const double hT = results.HtWithout[p];
      double rs = 0;
      for (int32_t q = 1; q <= nbPop; ++q) {
        if (q != p) rs = Store(Extended{results.Pb[q]} / (nbPop - 1) + rs);
      }
      const double rt = PooledRichnessWithout(table, results, p);
      if (Extended{rt} - 1 == 0) {
        throw Exception("The jackknife cannot go on: without population " + NameOf(results, p) +
                        " the pooled rarefied richness is exactly 1, so RST is undefined");
      }
      const double values[] = {hS,
                               hT,
                               Store(1 - Divide(hS, hT)),
                               rs,
                               rt,
                               Store(Divide(Extended{rt} - rs, Extended{rt} - 1))};
      for (std::size_t i = 0; i < totals.size(); ++i) totals[i].without[static_cast<std::size_t>(p - 1)] = values[i];
    }
  });
  for (JackknifeStatistic& statistic : totals) SummariseJackknife(statistic);
  return totals;
}

}  // namespace vantrel
