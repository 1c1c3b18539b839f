// The products of a run: the results first, then what the outputs read
// beside them, each from the table as read.
#include "analysis/ComputeProducts.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/RarefactionCurve.h"
#include "analysis/ResultWarnings.h"
#include "base/Errors.h"

namespace vantrel {

namespace {

// The standard errors beyond n that either of two outputs reads of the curve
// to each sample's size: every one when an output reads the curve without
// choosing, else the populations that either chooses.
std::shared_ptr<const ErrorsBeyondN> ErrorsEitherReads(const OutputNeeds& first, const OutputNeeds& second) {
  if (!first.sampleCurve) return second.sampleCurveErrors;
  if (!second.sampleCurve) return first.sampleCurveErrors;
  if (!first.sampleCurveErrors || !second.sampleCurveErrors) return nullptr;
  return std::make_shared<const ErrorsBeyondN>(
      [one = first.sampleCurveErrors, other = second.sampleCurveErrors](const RarefactionCurve& carried, int32_t n) {
        std::vector<int32_t> either = (*one)(carried, n);
        const std::vector<int32_t> more = (*other)(carried, n);
        either.insert(either.end(), more.begin(), more.end());
        std::sort(either.begin(), either.end());
        either.erase(std::unique(either.begin(), either.end()), either.end());
        return either;
      });
}

}  // namespace

OutputNeeds Combined(const OutputNeeds& first, const OutputNeeds& second) {
  OutputNeeds both;
  both.curve = std::max(first.curve, second.curve);
  both.jackknife = first.jackknife || second.jackknife;
  both.sampleCurve = first.sampleCurve || second.sampleCurve;
  both.sampleCurveErrors = ErrorsEitherReads(first, second);
  both.bootstrap = first.bootstrap ? first.bootstrap : second.bootstrap;
  if (first.bootstrap && second.bootstrap &&
      (first.bootstrap->replicates != second.bootstrap->replicates ||
       first.bootstrap->seed != second.bootstrap->seed || first.bootstrap->level != second.bootstrap->level ||
       first.bootstrap->interval != second.bootstrap->interval)) {
    throw EArgument("two outputs ask for different bootstraps");
  }
  return both;
}

namespace {

// The warnings of the whole curve up to n, as they come.
void TellCurveWarnings(const RarefactionCurve& curve, const WarningNotice& onWarning) {
  for (const std::string& warning : curve.Warnings) {
    if (onWarning) onWarning("curve: " + warning);
  }
}

// The curve up to n alone: the whole of it, with its warnings told, or its values at n.
RarefactionCurve CurveToN(const InputTable& table, const Results& run, CurveExtent extent,
                          const WarningNotice& onWarning) {
  if (extent == CurveExtent::AtRarefactionSize) return ComputeRarefactionCurve(table, table.RarefactionSize, &run);
  RarefactionCurve curve = ComputeRarefactionCurve(table, 1, &run);
  TellCurveWarnings(curve, onWarning);
  return curve;
}

}  // namespace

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
  // The curve up to n, from 1 or at n alone (the tables read it there).
  const int32_t from = needs.curve == CurveExtent::Whole ? 1 : table.RarefactionSize;
  if (needs.sampleCurve) {
    // The curve to n carried on to the largest sample but not beyond
    // kSampleCurveReach times n (a sample of a billion genes would take a
    // billion points); the curve to n, when an output reads it, is its part
    // up to n. Its failure is the curve to n's when that one fails, as
    // when the two are formed one after the other.
    const int32_t n = table.RarefactionSize;
    const double reach = std::clamp(kSampleCurveReach * static_cast<double>(n), 1.0, 2147483647.0);
    int32_t largest = n;
    for (int32_t p = 1; p <= products.results.NbPop; ++p) {
      largest = std::max(largest, static_cast<int32_t>(std::min(products.results.N[p], reach)));
    }
    try {
      CarriedCurve curves =
          ComputeCarriedCurve(table, largest, from, needs.sampleCurveErrors ? *needs.sampleCurveErrors : ErrorsBeyondN{},
                              &products.results);
      products.sampleCurve = std::move(curves.carried);
      if (needs.curve != CurveExtent::None) products.curve = std::move(curves.curve);
    } catch (...) {
      if (needs.curve != CurveExtent::None) CurveToN(table, products.results, needs.curve, onWarning);
      throw;
    }
    if (products.curve && needs.curve == CurveExtent::Whole) TellCurveWarnings(*products.curve, onWarning);
  } else if (needs.curve != CurveExtent::None) {
    products.curve = CurveToN(table, products.results, needs.curve, onWarning);
  }
  return products;
}

}  // namespace vantrel
