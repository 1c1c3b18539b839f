// vantrel-figure-times SHAPE [FOLDER]: the time and file size of each kind
// of figure in each format for the generated table of a shape (seed 1),
// side by side with the time of its analysis in the same process. The
// curves drawn are of the table's size (every population over g = 1 .. n)
// with stand-in values (each population's Pb scaled along a saturating
// shape): drawing time and file size depend on the count of points, not on
// the values. The figures stay in FOLDER (default: the temporary folder).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "TableGenerator.h"
#include "analysis/AnalysisData.h"
#include "base/WholeFiles.h"
#include "figures/Figures.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

vantrel::CurvePlotInput StandInCurves(const vantrel::Results& results) {
  vantrel::CurvePlotInput curves;
  const int32_t n = results.RarefactionSize;
  curves.LargestSize = n;
  curves.RarefactionSize = n;
  curves.Populations.resize(static_cast<std::size_t>(results.NbPop) + 1);
  auto shape = [n](int32_t g) { return 1 - std::pow(1 - static_cast<double>(g) / n, 2); };
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    vantrel::CurveSeries& series = curves.Populations[p];
    series.Name = results.PopulationNames[p];
    series.Values.resize(static_cast<std::size_t>(n) + 1);
    for (int32_t g = 1; g <= n; ++g) series.Values[g] = 1 + (results.Pb[p] - 1) * shape(g);
  }
  curves.Pooled.Values.resize(static_cast<std::size_t>(n) + 1);
  for (int32_t g = 1; g <= n; ++g) curves.Pooled.Values[g] = 1 + (results.Pbt - 1) * shape(g);
  return curves;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "Usage: vantrel-figure-times SHAPE [FOLDER]   (SHAPE: S, M, L or XL)\n";
    return 1;
  }
  const std::filesystem::path folder =
      argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const vantrel::InputTable table =
      vantrel::bench::GenerateTable(vantrel::bench::ShapeByName(argv[1]), 1);
  Clock::time_point start = Clock::now();
  const vantrel::Results results = vantrel::RunAnalysis(table);
  const double analysis = SecondsSince(start);
  std::printf("analysis of %s (%d populations, %d alleles, n = %d): %.2f s\n\n", argv[1],
              results.NbPop, results.NbAll, results.RarefactionSize, analysis);
  const vantrel::CurvePlotInput curves = StandInCurves(results);
  std::printf("| Figure | Format | Time | Time / analysis | File size |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const char* kind : {"curves", "contributions", "diversity", "all"}) {
    for (const char* format : {"svg", "pdf", "png"}) {
      const std::string path =
          (folder / (std::string("figure-") + argv[1] + "-" + kind + "." + format)).string();
      start = Clock::now();
      vantrel::WriteFilesWhole({{path, vantrel::DrawFigure(vantrel::FormatOfPath(path),
                                                         vantrel::FigureKindByName(kind), results, &curves)
                                           .bytes}});
      const double seconds = SecondsSince(start);
      std::printf("| %s | %s | %.3f s | %.3f | %.0f kB |\n", kind, format, seconds,
                  seconds / analysis,
                  static_cast<double>(std::filesystem::file_size(path)) / 1000);
    }
  }
  return 0;
}
