/*
 * Turns a run's results into figure files, and tells the run beforehand which curves those figures
 * will read. Needs and Write depend on the same kind and options: what the first requests, the
 * second looks for among the products. Both the callback for standard errors and the drawing
 * convert curves through CurvesToDraw, so bands are chosen from the same form of data.
 */
#include "figures/FigureOutput.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/WholeFiles.h"

namespace vantrel {

CurvePlotInput CurvesToDraw(const RarefactionCurve& curve, int32_t n) {
  CurvePlotInput curves;
  curves.LargestSize = curve.LargestSize;
  curves.RarefactionSize = n;
  curves.Populations.resize(curve.Populations.size());
  // Populations count from 1; element 0 stays empty but keeps the indices aligned.
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    curves.Populations[p] = {curve.Populations[p].Name, curve.Populations[p].Pb,
                             curve.Populations[p].SePb};
  }
  curves.Pooled = {"pooled", curve.RT, {}};
  return curves;
}

std::shared_ptr<const ErrorsBeyondN> CurveErrorsDrawn(const FigureOptions& options) {
  // The options are captured by copy, as the callback outlives this call.
  return std::make_shared<const ErrorsBeyondN>([options](const RarefactionCurve& carried, int32_t n) {
    std::vector<int32_t> banded;
    for (std::size_t p : BandedCurves(CurvesToDraw(carried, n), options)) banded.push_back(static_cast<int32_t>(p));
    return banded;
  });
}

FigureOutput::FigureOutput(std::vector<std::string> paths, FigureKind kind, FigureOptions options)
    : paths_(std::move(paths)), kind_(kind), options_(std::move(options)) {
  // Called only for its exception: a wrong extension fails here, before any drawing.
  for (const std::string& path : paths_) FormatOfPath(path);
}

OutputNeeds FigureOutput::Needs() const {
  // The diversity page reads Pb's standard error at n from the curve; the
  // curves go to n, or beyond it to each sample's size.
  const bool curves = kind_ == FigureKind::Curves || kind_ == FigureKind::All;
  const bool toSamples = curves && options_.curvesToSampleSize;
  // With curves drawn to the sample sizes, All still needs AtRarefactionSize for its diversity
  // page, while Curves alone needs None.
  const CurveExtent curve = curves && !toSamples                               ? CurveExtent::Whole
                            : kind_ == FigureKind::Diversity || kind_ == FigureKind::All ? CurveExtent::AtRarefactionSize
                                                                                          : CurveExtent::None;
  OutputNeeds needs{curve, false, std::nullopt};
  needs.sampleCurve = toSamples;
  if (toSamples) needs.sampleCurveErrors = CurveErrorsDrawn(options_);
  return needs;
}

void FigureOutput::Write(const RunProducts& products, const OutputNotes& /*notes*/) const {
  const int32_t n = products.results.RarefactionSize;
  // A diversity figure requests no sampleCurve even with curvesToSampleSize set, so it falls back
  // to the curve at n.
  const std::optional<RarefactionCurve>& drawn =
      options_.curvesToSampleSize && products.sampleCurve ? products.sampleCurve : products.curve;
  const std::optional<CurvePlotInput> curves = drawn ? std::optional(CurvesToDraw(*drawn, n)) : std::nullopt;
  std::vector<FileText> files;
  for (const std::string& path : paths_) {
    // Without curves the pointer is null: DrawFigure then throws for Curves and leaves that page
    // out for All.
    files.push_back({path, DrawFigure(FormatOfPath(path), kind_, products.results,
                                      curves ? &*curves : nullptr, options_,
                                      products.bootstrap ? &*products.bootstrap : nullptr)
                               .bytes});
  }
  WriteFilesWhole(files);
}

}  // namespace vantrel
