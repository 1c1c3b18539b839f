#include "figures/FigureOutput.h"

#include <optional>
#include <utility>

#include "base/WholeFiles.h"

namespace vantrel {

CurvePlotInput CurvesToDraw(const RarefactionCurve& curve) {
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

FigureOutput::FigureOutput(std::vector<std::string> paths, FigureKind kind)
    : paths_(std::move(paths)), kind_(kind) {
  for (const std::string& path : paths_) FormatOfPath(path);
}

OutputNeeds FigureOutput::Needs() const {
  const bool drawsCurves = kind_ == FigureKind::Curves || kind_ == FigureKind::All;
  return {drawsCurves ? CurveExtent::Whole : CurveExtent::None, false, std::nullopt};
}

void FigureOutput::Write(const RunProducts& products, const OutputNotes& /*notes*/) const {
  const std::optional<CurvePlotInput> curves =
      products.curve ? std::optional(CurvesToDraw(*products.curve)) : std::nullopt;
  std::vector<FileText> files;
  for (const std::string& path : paths_) {
    files.push_back({path, DrawFigure(FormatOfPath(path), kind_, products.results,
                                      curves ? &*curves : nullptr).bytes});
  }
  WriteFilesWhole(files);
}

}  // namespace vantrel
