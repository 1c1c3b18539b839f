// Google Benchmark suite: each stage and a whole run (reading the input file,
// the analysis and the report), with the fast and the literal engine, on the
// shapes S, M, L and XL, and the rarefaction curve beside them. The literal
// engine is left out on XL, where a single run takes tens of minutes. Filter
// with --benchmark_filter, e.g. '/L/' for one shape, 'Run' for whole runs or
// '^(Run/L/Fast|Curve/L)' for the curve beside the run. Stages and runs
// give the processor time of every thread beside the wall time. Reading
// (Read/*/File), the stages and writing the report (Report/*) are the parts
// of a whole run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/RarefactionCurve.h"
#include "StagePipeline.h"
#include "TableGenerator.h"
#include "input/InputFile.h"
#include "report/Report.h"

namespace {

using vantrel::AnalysisData;
using vantrel::Engine;
using namespace vantrel::bench;

const vantrel::InputTable& Table(const std::string& shape) {
  static std::map<std::string, vantrel::InputTable> tables;
  auto found = tables.find(shape);
  if (found == tables.end())
    found = tables.emplace(shape, GenerateTable(ShapeByName(shape), 1)).first;
  return found->second;
}

// The table of a shape written as an input file in the temporary folder,
// removed again at the end of the benchmark.
class TableFile {
 public:
  explicit TableFile(const std::string& shape)
      : path_((std::filesystem::temp_directory_path() / ("vantrel-bench-" + shape + ".txt")).string()) {
    const std::string text = TableText(Table(shape));
    std::ofstream(path_, std::ios::binary) << text;
    size_ = static_cast<int64_t>(text.size());
  }
  ~TableFile() { std::filesystem::remove(path_); }
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  const std::string& Path() const { return path_; }
  int64_t Size() const { return size_; }

 private:
  std::string path_;
  int64_t size_ = 0;
};

std::string EngineName(Engine engine) { return engine == Engine::Fast ? "Fast" : "Literal"; }

void TimeStage(benchmark::State& state, std::string shape, const vantrel::StageStep* stage,
               Engine engine) {
  const AnalysisData before = DataBefore(Table(shape), *stage, engine);
  for (auto _ : state) {
    state.PauseTiming();
    AnalysisData data = before;
    state.ResumeTiming();
    stage->Run(data, engine);
    benchmark::DoNotOptimize(data.Pb.data());
  }
}

void TimeRun(benchmark::State& state, std::string shape, Engine engine) {
  const TableFile input(shape);
  const std::string output =
      (std::filesystem::temp_directory_path() / ("vantrel-bench-" + shape + ".report")).string();
  for (auto _ : state) {
    vantrel::WriteReport(vantrel::RunAnalysis(vantrel::ReadInputFile(input.Path()), engine), output);
    state.PauseTiming();
    std::filesystem::remove(output);
    state.ResumeTiming();
  }
}

// Writing the report of a table's results alone.
void TimeReport(benchmark::State& state, std::string shape) {
  const vantrel::Results results = vantrel::RunAnalysis(Table(shape));
  const std::string output =
      (std::filesystem::temp_directory_path() / ("vantrel-bench-" + shape + "-alone.report")).string();
  for (auto _ : state) {
    vantrel::WriteReport(results, output);
    state.PauseTiming();
    std::filesystem::remove(output);
    state.ResumeTiming();
  }
}

// The rarefaction curve of a table, beside the whole run.
void TimeCurve(benchmark::State& state, std::string shape) {
  const vantrel::InputTable& table = Table(shape);
  for (auto _ : state) {
    const vantrel::RarefactionCurve curve = vantrel::ComputeRarefactionCurve(table);
    benchmark::DoNotOptimize(curve.RT.data());
  }
}

// Reading the input file alone, against reading its bytes.
void TimeRead(benchmark::State& state, std::string shape) {
  const TableFile input(shape);
  for (auto _ : state) {
    const vantrel::InputTable table = vantrel::ReadInputFile(input.Path());
    benchmark::DoNotOptimize(table.Counts[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.Size());
}

void TimeReadBytes(benchmark::State& state, std::string shape) {
  const TableFile input(shape);
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(input.Path().c_str(), "rb");
    std::size_t total = 0, got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.Size());
}

// Every benchmark runs once per repetition on L and XL, where one run is long.
void Register(const std::string& shape) {
  const bool large = shape == "L" || shape == "XL";
  benchmark::RegisterBenchmark(("Read/" + shape + "/File").c_str(), [=](benchmark::State& state) {
    TimeRead(state, shape);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Read/" + shape + "/BytesOnly").c_str(),
                               [=](benchmark::State& state) { TimeReadBytes(state, shape); })
      ->Unit(benchmark::kMillisecond);
  for (Engine engine : {Engine::Fast, Engine::Literal}) {
    if (shape == "XL" && engine == Engine::Literal) continue;
    for (const vantrel::StageStep& stage : vantrel::kRunSequence) {
      // The lambda keeps the stage's address: a copy of the step would
      // never be found in the run sequence.
      const vantrel::StageStep* step = &stage;
      auto* bench = benchmark::RegisterBenchmark(
          ("Stage/" + shape + "/" + stage.name + "/" + EngineName(engine)).c_str(),
          [=](benchmark::State& state) { TimeStage(state, shape, step, engine); });
      bench->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
      if (large) bench->Iterations(1);
    }
    auto* run = benchmark::RegisterBenchmark(
        ("Run/" + shape + "/" + EngineName(engine)).c_str(),
        [=](benchmark::State& state) { TimeRun(state, shape, engine); });
    run->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    if (large) run->Iterations(1);
  }
  auto* report = benchmark::RegisterBenchmark(("Report/" + shape).c_str(),
                                              [=](benchmark::State& state) { TimeReport(state, shape); });
  report->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
  if (large) report->Iterations(1);
  auto* curve = benchmark::RegisterBenchmark(("Curve/" + shape).c_str(),
                                             [=](benchmark::State& state) { TimeCurve(state, shape); });
  curve->Unit(benchmark::kMillisecond)->UseRealTime();
  if (large) curve->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* shape : {"S", "M", "L", "XL"}) Register(shape);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
