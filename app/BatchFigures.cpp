#include "BatchFigures.h"

#include "analysis/RarefactionCurve.h"

namespace vantrel {
namespace {

// The curves to draw: the rarefaction curve of the table, with the standard
// errors of the populations' richness.
CurvePlotInput CurvesOfTable(const InputTable& table) {
  const RarefactionCurve curve = ComputeRarefactionCurve(table);
  CurvePlotInput curves;
  curves.LargestSize = curve.LargestSize;
  curves.Populations.resize(curve.Populations.size());
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    curves.Populations[p] = {curve.Populations[p].Name, curve.Populations[p].Pb,
                             curve.Populations[p].SePb};
  }
  curves.Pooled = {"pooled", curve.RT, {}};
  return curves;
}

}  // namespace

void WriteFigures(const FigureRequest& request, const InputTable& table, const Results& results) {
  const bool needsCurves = request.kind == FigureKind::Curves || request.kind == FigureKind::All;
  const CurvePlotInput curves = needsCurves ? CurvesOfTable(table) : CurvePlotInput();
  for (const std::string& path : request.paths) {
    WriteFigure(path, request.kind, results, needsCurves ? &curves : nullptr);
  }
}

}  // namespace vantrel
