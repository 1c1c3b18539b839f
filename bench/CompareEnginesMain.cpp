// vantrel-compare INPUT [ROUNDS]: runs the analysis of INPUT with the literal
// engine (one thread) and with the fast engine, side by side in one process
// (literal, fast, literal, fast, ... for ROUNDS rounds, default 1), checks
// that both reports are byte for byte the same, and prints the best time of
// each and their ratio. Exit status 0 when the reports are identical.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "analysis/AnalysisData.h"
#include "input/InputFile.h"
#include "report/Report.h"

namespace {

// Seconds for one read and run; the report goes to output, replaced.
double TimedRun(const std::string& input, const std::string& output, vantrel::Engine engine) {
  std::filesystem::remove(output);
  const auto start = std::chrono::steady_clock::now();
  vantrel::WriteReport(vantrel::RunAnalysis(vantrel::ReadInputFile(input), engine), output);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "Usage: vantrel-compare INPUT [ROUNDS]\n";
    return 1;
  }
  const std::string input = argv[1];
  const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
  const auto folder = std::filesystem::temp_directory_path();
  const std::string literalReport = (folder / "vantrel-compare-literal.report").string();
  const std::string fastReport = (folder / "vantrel-compare-fast.report").string();
  double literal = std::numeric_limits<double>::infinity(), fast = literal;
  try {
    for (int round = 0; round < rounds; ++round) {
      literal = std::min(literal, TimedRun(input, literalReport, vantrel::Engine::Literal));
      fast = std::min(fast, TimedRun(input, fastReport, vantrel::Engine::Fast));
    }
  } catch (const std::exception& failure) {
    std::cerr << "vantrel-compare: " << failure.what() << '\n';
    return 1;
  }
  const bool identical = FileBytes(literalReport) == FileBytes(fastReport);
  std::cout << "literal " << literal << " s, fast " << fast << " s, literal/fast " << literal / fast
            << ", reports " << (identical ? "identical" : "DIFFERENT") << '\n';
  std::filesystem::remove(literalReport);
  std::filesystem::remove(fastReport);
  return identical ? 0 : 2;
}
