// vantrel-curvetime INPUT CURVE [ROUNDS]: times, side by side in one
// process, the plain run of INPUT (read, analysis, report) and the
// rarefaction curve of the same table written to CURVE (its format from the
// extension), alternating for ROUNDS rounds (default 3), and prints the best
// wall time and processor time of each and the curve / run ratios. The
// processor time (all threads) is the steadier figure on a loaded machine.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>

#include "analysis/AnalysisData.h"
#include "analysis/RarefactionCurve.h"
#include "input/InputFile.h"
#include "report/CurveExport.h"
#include "report/Report.h"

namespace {

struct Times {
  double wall = std::numeric_limits<double>::infinity();
  double processor = std::numeric_limits<double>::infinity();
};

double ProcessorSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps the best of the times of body against those already in best.
template <typename Body>
void Time(Times& best, const Body& body) {
  const auto wall = std::chrono::steady_clock::now();
  const double processor = ProcessorSeconds();
  body();
  best.processor = std::min(best.processor, ProcessorSeconds() - processor);
  best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "Usage: vantrel-curvetime INPUT CURVE [ROUNDS]   (CURVE: .json, .tsv or .csv)\n";
    return 1;
  }
  const std::string input = argv[1], curvePath = argv[2];
  const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string report =
      (std::filesystem::temp_directory_path() / "vantrel-curvetime.report").string();
  Times run, curve;
  try {
    for (int round = 0; round < rounds; ++round) {
      std::filesystem::remove(report);
      Time(run, [&] { vantrel::WriteReport(vantrel::RunAnalysis(vantrel::ReadInputFile(input)), report); });
      Time(curve, [&] {
        vantrel::RunProducts products;
        products.inputName = input;
        vantrel::InputTable table = vantrel::ReadInputFile(input);
        products.results.RarefactionSize = table.RarefactionSize;
        products.curve = vantrel::ComputeRarefactionCurve(table);
        vantrel::WriteCurve(products, curvePath, std::nullopt);
      });
    }
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-curvetime: " << failure.what() << '\n';
    return 1;
  }
  std::filesystem::remove(report);
  std::cout << "run: " << run.wall << " s wall, " << run.processor << " s processor\n"
            << "curve: " << curve.wall << " s wall, " << curve.processor << " s processor\n"
            << "curve / run: " << curve.wall / run.wall << " wall, " << curve.processor / run.processor
            << " processor\n";
  return 0;
}
