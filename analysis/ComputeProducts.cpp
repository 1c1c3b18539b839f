// The products of a run: the results first, then what the outputs read
// beside them, each from the table as read.
#include "analysis/ComputeProducts.h"

#include <algorithm>
#include <utility>

#include "analysis/AnalysisData.h"
#include "analysis/RarefactionCurve.h"
#include "analysis/ResultWarnings.h"
#include "base/Errors.h"

namespace vantrel {

OutputNeeds Combined(const OutputNeeds& first, const OutputNeeds& second) {
  OutputNeeds both;
  both.curve = std::max(first.curve, second.curve);
  both.jackknife = first.jackknife || second.jackknife;
  both.sampleCurve = first.sampleCurve || second.sampleCurve;
  both.bootstrap = first.bootstrap ? first.bootstrap : second.bootstrap;
  if (first.bootstrap && second.bootstrap &&
      (first.bootstrap->replicates != second.bootstrap->replicates ||
       first.bootstrap->seed != second.bootstrap->seed || first.bootstrap->level != second.bootstrap->level ||
       first.bootstrap->interval != second.bootstrap->interval)) {
    throw EArgument("two outputs ask for different bootstraps");
  }
  return both;
}

RunProducts ComputeProducts(InputTable&& table, const std::string& inputName, const OutputNeeds& needs,
                            const WarningNotice& onWarning, const BootstrapProgress& progress) {
  RunProducts products;
  const bool countsNeeded =
      needs.curve != CurveExtent::None || needs.jackknife || needs.bootstrap || needs.sampleCurve;
  products.results = countsNeeded ? RunAnalysis(table) : RunAnalysis(std::move(table));
  products.warnings = table.Warnings;
  for (std::string& warning : ResultWarnings(table, products.results, inputName)) {
    if (onWarning) onWarning(warning);
    products.warnings.push_back(std::move(warning));
  }
  if (needs.jackknife) products.jackknife = Jackknife(table, products.results);
  if (needs.bootstrap) products.bootstrap = Bootstrap(table, products.results, *needs.bootstrap, progress);
  if (needs.curve == CurveExtent::Whole) {
    products.curve = ComputeRarefactionCurve(table);
    for (const std::string& warning : products.curve->Warnings) {
      if (onWarning) onWarning("curve: " + warning);
    }
  } else if (needs.curve == CurveExtent::AtRarefactionSize) {
    products.curve = ComputeRarefactionCurve(table, table.RarefactionSize);
  }
  if (needs.sampleCurve) {
    // The same curve, carried on to the largest sample but not beyond
    // kSampleCurveReach times n (a sample of a billion genes would take a
    // billion points); its warnings are about n, which the curve up to n tells.
    const int32_t n = table.RarefactionSize;
    const double reach = std::clamp(kSampleCurveReach * static_cast<double>(n), 1.0, 2147483647.0);
    int32_t largest = n;
    for (int32_t p = 1; p <= products.results.NbPop; ++p) {
      largest = std::max(largest, static_cast<int32_t>(std::min(products.results.N[p], reach)));
    }
    table.RarefactionSize = largest;
    products.sampleCurve = ComputeRarefactionCurve(table);
    table.RarefactionSize = n;
  }
  return products;
}

}  // namespace vantrel
