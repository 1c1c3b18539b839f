/*
 * Turns a run's rarefaction curve into plot input and draws each requested file from it. The
 * conversion is done once, before the loop over the paths. Without a curve a null pointer is
 * passed on, so a caller asks DrawsCurves first whether one is needed.
 */
#include "BatchFigures.h"

#include <optional>

namespace vantrel {
namespace {

// The curves to draw: each population's richness with its standard errors,
// and the pooled sample's richness.
CurvePlotInput CurvesToDraw(const RarefactionCurve& curve) {
  CurvePlotInput curves;
  curves.LargestSize = curve.LargestSize;
  curves.Populations.resize(curve.Populations.size());
  // Populations count from 1, so entry 0 is left empty.
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    curves.Populations[p] = {curve.Populations[p].Name, curve.Populations[p].Pb,
                             curve.Populations[p].SePb};
  }
  curves.Pooled = {"pooled", curve.RT, {}};
  return curves;
}

}  // namespace

bool DrawsCurves(const FigureRequest& request) {
  return request.kind == FigureKind::Curves || request.kind == FigureKind::All;
}

void WriteFigures(const FigureRequest& request, const Results& results, const RarefactionCurve* curve) {
  const std::optional<CurvePlotInput> curves =
      curve ? std::optional(CurvesToDraw(*curve)) : std::nullopt;
  for (const std::string& path : request.paths) {
    WriteFigure(path, request.kind, results, curves ? &*curves : nullptr);
  }
}

}  // namespace vantrel
