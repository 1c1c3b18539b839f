// The warning of populations smaller than the rarefaction size, from the
// stored sample sizes and richness of a run.
#include "analysis/ResultWarnings.h"

#include "base/Arithmetic.h"
#include "base/Shown.h"
#include "base/OthersNamed.h"
#include "base/OutputText.h"

namespace vantrel {
namespace {

// Picks out the populations whose sample is below the rarefaction size and folds them into at most
// one message: the first is described in full, later ones are passed on as short names. Population
// indices start at 1 throughout, and a line of 0 stands for a population whose line the table does
// not hold.
int64_t PopulationLine(const InputTable& table, std::size_t p) {
  return p < table.PopulationLines.size() ? table.PopulationLines[p] : 0;
}

}  // namespace

std::vector<std::string> ResultWarnings(const InputTable& table, const Results& results,
                                        const std::string& inputName) {
  const int32_t n = results.RarefactionSize;
  std::vector<std::size_t> small;
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    // The condition under which every allele's absence probability is 0.
    if (Extended(n) > Extended{results.N[static_cast<std::size_t>(p)]}) {
      // A sample equal to n is not listed: with n = 20, 19 genes qualify and 20 do not. Indices
      // are pushed in ascending order, so small[0] is the lowest-numbered one.
      small.push_back(static_cast<std::size_t>(p));
    }
  }
  if (small.empty()) return {};
  const std::size_t first = small[0];
  const std::string sample = std::to_string(n);
  std::string text =
      PlaceText(inputName, PopulationLine(table, first)) + ": population " +
      ShownNameOrNumber(table.PopulationNames, static_cast<int32_t>(first)) + " holds " + ShortestText(results.N[first]) +
      " genes, fewer than the rarefaction size " + sample + ": no sample of " + sample +
      " genes can be drawn from it, so every allele of the table counts as present and its Pb "
      "is " + ShortestText(results.Pb[first]) +
      ", the number of alleles in the whole table (the report prints that less 1), not a "
      "rarefied richness";
  std::vector<std::string> others;
  // Starts at 1 because the text already describes small[0]; the second bound limits the names,
  // not the count reported below.
  for (std::size_t k = 1; k < small.size() && k <= kNamedOthers; ++k) {
    std::string other = ShownNameOrNumber(table.PopulationNames, static_cast<int32_t>(small[k]));
    const int64_t line = PopulationLine(table, small[k]);
    if (line > 0) other.append(" (line ").append(std::to_string(line)).append(")");
    others.push_back(other);
  }
  // The count covers all the further populations, including those beyond the named ones; for a
  // single small population it is 0 and the list is empty.
  return {text + SoDoMore(small.size() - 1, "population", others)};
}

}  // namespace vantrel
