// vantrel-plot INPUT FIGURE [--kind curves|contributions|diversity|all]
// [--no-bands]: reads a table, analyses it as vantrel-batch does (no report
// is written) and draws its figures into FIGURE (.svg, .pdf or .png).
//
// The rarefaction curves come from the run's own rarefaction stages,
// repeated on the table for every subsample size g from 1 to n: the value
// at g = n is the run's Pb bit for bit. They have no standard errors, so no
// bands are drawn. This stands in for the rarefaction curve computation of
// the analysis layer; once that is there, the curves are its values.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "analysis/AnalysisData.h"
#include "analysis/RunSequence.h"
#include "base/Errors.h"
#include "figures/Figures.h"
#include "input/InputFile.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantrel-plot INPUT FIGURE [--kind curves|contributions|diversity|all] [--no-bands]\n"
    "Analyses the table in INPUT and draws its figures into FIGURE, in the format\n"
    "of its extension: .svg, .pdf or .png (300 dots per inch). The default kind is all.\n"
    "Exit status: 0 figure written, 1 wrong arguments, 2 the table, the analysis\n"
    "or the figure failed (the message says which).\n";

vantrel::CurvePlotInput CurvesOfTable(const vantrel::InputTable& table,
                                      const vantrel::Results& results) {
  using vantrel::kRunSequence;
  const int32_t n = table.RarefactionSize;
  const std::size_t size = static_cast<std::size_t>(std::max(n, 0)) + 1;
  vantrel::CurvePlotInput curves;
  curves.LargestSize = n;
  curves.Populations.resize(static_cast<std::size_t>(table.NbPop) + 1);
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    curves.Populations[p].Name = results.PopulationNames[p];
    curves.Populations[p].Values.resize(size);
  }
  curves.Pooled.Name = "pooled";
  curves.Pooled.Values.resize(size);
  const std::size_t pooledStage = vantrel::StageIndex("RarefyTotal");
  for (int32_t g = 1; g <= n; ++g) {
    vantrel::AnalysisData data(table);
    data.RarefactionSize = g;
    for (std::size_t stage = 0; stage < pooledStage; ++stage) {
      kRunSequence[stage].Run(data, vantrel::Engine::Fast);
    }
    for (int32_t p = 1; p <= table.NbPop; ++p) {
      if (data.N[p] >= g) curves.Populations[p].Values[g] = data.Pb[p];
    }
    try {
      kRunSequence[pooledStage].Run(data, vantrel::Engine::Fast);
      if (data.Tot >= g) curves.Pooled.Values[g] = data.Pbt;
    } catch (const vantrel::EOutOfRange&) {
      // A pooled richness of exactly 1 (at g = 1) has no RST: no pooled value.
    }
  }
  return curves;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << kUsage;
    return 1;
  }
  vantrel::FigureKind kind = vantrel::FigureKind::All;
  vantrel::FigureOptions options;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
      try {
        kind = vantrel::FigureKindByName(argv[++i]);
      } catch (const vantrel::EFigure& failure) {
        std::cerr << "vantrel-plot: " << failure.what() << '\n';
        return 1;
      }
    } else if (std::strcmp(argv[i], "--no-bands") == 0) {
      options.errorBands = false;
    } else {
      std::cerr << kUsage;
      return 1;
    }
  }
  try {
    const vantrel::InputTable table = vantrel::ReadInputFile(argv[1]);
    const vantrel::Results results = vantrel::RunAnalysis(table);
    const bool needsCurves = kind == vantrel::FigureKind::Curves || kind == vantrel::FigureKind::All;
    const vantrel::CurvePlotInput curves =
        needsCurves ? CurvesOfTable(table, results) : vantrel::CurvePlotInput();
    vantrel::WriteFigure(argv[2], kind, results, needsCurves ? &curves : nullptr, options);
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-plot: " << failure.what() << '\n';
    return 2;
  }
  return 0;
}
