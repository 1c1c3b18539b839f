#include "BatchFigures.h"

#include <algorithm>

#include "analysis/AnalysisData.h"
#include "analysis/RunSequence.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

CurvePlotInput CurvesOfTable(const InputTable& table, const Results& results) {
  const int32_t n = table.RarefactionSize;
  const std::size_t size = static_cast<std::size_t>(std::max(n, 0)) + 1;
  CurvePlotInput curves;
  curves.LargestSize = n;
  curves.Populations.resize(static_cast<std::size_t>(table.NbPop) + 1);
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    curves.Populations[p].Name = results.PopulationNames[p];
    curves.Populations[p].Values.resize(size);
  }
  curves.Pooled.Name = "pooled";
  curves.Pooled.Values.resize(size);
  const std::size_t pooledStage = StageIndex("RarefyTotal");
  for (int32_t g = 1; g <= n; ++g) {
    AnalysisData data(table);
    data.RarefactionSize = g;
    for (std::size_t stage = 0; stage < pooledStage; ++stage) {
      kRunSequence[stage].Run(data, Engine::Fast);
    }
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      if (data.N[p] >= g) curves.Populations[p].Values[g] = data.Pb[p];
    }
    try {
      kRunSequence[pooledStage].Run(data, Engine::Fast);
      if (data.Tot >= g) curves.Pooled.Values[g] = data.Pbt;
    } catch (const EOutOfRange&) {
      // A pooled richness of exactly 1 (at g = 1) has no RST: no pooled value.
    }
  }
  return curves;
}

}  // namespace

void WriteFigures(const FigureRequest& request, const InputTable& table, const Results& results) {
  const bool needsCurves = request.kind == FigureKind::Curves || request.kind == FigureKind::All;
  const CurvePlotInput curves = needsCurves ? CurvesOfTable(table, results) : CurvePlotInput();
  for (const std::string& path : request.paths) {
    WriteFigure(path, request.kind, results, needsCurves ? &curves : nullptr);
  }
}

}  // namespace vantrel
