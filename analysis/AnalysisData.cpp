#include "analysis/AnalysisData.h"

#include <algorithm>
#include <string>
#include <utility>

#include "analysis/Parallel.h"
#include "analysis/RunSequence.h"
#include "base/Arithmetic.h"
#include "base/MemoryGuard.h"

namespace vantrel {

AnalysisData::AnalysisData(const InputTable& table)
    : AnalysisData(table, Rtens4(table.Counts), Engine::Literal) {}

AnalysisData::AnalysisData(const InputTable& sizes, Rtens4&& counts, Engine engine)
    : Counts(std::move(counts)) {
  NbAll = sizes.NbAll;
  NbPop = sizes.NbPop;
  RarefactionSize = sizes.RarefactionSize;
  CreateResultArrays(engine == Engine::Literal);
}

void AnalysisData::CreateResultArrays(bool withAbsentProb) {
  const std::size_t alleles = static_cast<std::size_t>(NbAll) + 1;
  const std::size_t populations = static_cast<std::size_t>(NbPop) + 1;
  AbsentProb = withAbsentProb ? Rtens4(alleles, populations) : Rtens4();
  for (const auto& field : kPopulationFields) this->*field.member = Rtens3(populations);
  for (const auto& field : kAlleleFields) this->*field.member = Rtens1(alleles);
  for (const auto& field : kAlleleIntegerFields) this->*field.member = Itens1(alleles);
}

double RunNeed(int32_t nbAll, int32_t nbPop, int workers, Engine engine) {
  // What a run keeps at once at its largest: the table and its working copy
  // all along, plus
  // - literal: the absence probabilities of the populations, and the work
  //   matrices of the richness-without stage (two real, one integer), or
  //   later the matrix of pair identities;
  // - fast: the mean frequencies without p and the values taken of a window
  //   of 256 pools without p with their places among the distinct ones
  //   (12 bytes per allele and pool; during the richness-without stage), or
  //   later the triangle of pair identities (the places of the richness
  //   stage, 4 bytes per count, come before either);
  // plus the vectors (and the reader's group of 64 populations) and, for the
  // fast engine, a few buffers per thread over the alleles and the
  // populations (the increment tables of the running sums: up to 24 of 37
  // bytes per population) and a tile of pair identities.
  const double cells = (nbAll + 1.0) * (nbPop + 1.0);
  const double pairs = (nbPop + 1.0) * (nbPop + 1.0);
  const double vectors = (nbPop + 1.0) * 8 * 24 + (nbAll + 1.0) * 8 * (4 + 64);
  if (engine == Engine::Literal) return cells * (8 + 8 + 8 + 8 + 8 + 4) + pairs * 8 + vectors;
  const double perThread =
      (nbAll + 1.0) * 24 * 64 + (nbPop + 1.0) * (32 + 24 * 37) + (1 << 17);
  const double window = (nbAll + 1.0) * std::min(nbPop + 1.0, 256.0) * 12;
  return cells * (8 + 8) + std::max(cells * 8 + window, pairs / 2 * 8) + vectors + perThread * workers;
}

void EnsureRunFits(int32_t nbAll, int32_t nbPop, int workers, Engine engine) {
  EnsureMemoryFor(RunNeed(nbAll, nbPop, workers, engine), nbAll, nbPop);
}

void ResetTotals(AnalysisData& data) {
  data.Tot = 0;
  data.hS = 0.0;
  data.hT = 0.0;
  data.MeanN = 0.0;
  data.HarmonicN = 0.0;
  for (int32_t p = 1; p <= data.NbPop; ++p) {
    data.N[p] = 0.0;
    data.Pb[p] = 0.0;
    data.SumP2[p] = 0.0;
    data.SumP3[p] = 0.0;
  }
}

void RunStages(AnalysisData& data, Engine engine) {
  for (const StageStep& stage : kRunSequence) stage.Run(data, engine);
}

std::vector<std::string> PopulationNames(const InputTable& table) {
  std::vector<std::string> names(static_cast<std::size_t>(std::max(table.NbPop, 0)) + 1);
  for (int32_t p = 1; p <= table.NbPop; ++p) names[p] = NameOrNumber(table.PopulationNames, p);
  return names;
}

namespace {

// The results of the stages on a working area made from the table.
Results RunOn(AnalysisData data, const InputTable& table, Engine engine) {
  RunStages(data, engine);
  Results results = std::move(static_cast<Results&>(data));
  results.PopulationNames = PopulationNames(table);
  return results;
}

}  // namespace

Results RunAnalysis(const InputTable& table, Engine engine) {
  EnsureRunFits(table.NbAll, table.NbPop, WorkerThreads(), engine);
  return RunOn(AnalysisData(table, Rtens4(table.Counts), engine), table, engine);
}

Results RunAnalysis(InputTable&& table, Engine engine) {
  EnsureRunFits(table.NbAll, table.NbPop, WorkerThreads(), engine);
  return RunOn(AnalysisData(table, std::move(table.Counts), engine), table, engine);
}

Results RunAnalysis(InputTable&& table, KeptProducts& kept) {
  EnsureRunFits(table.NbAll, table.NbPop, WorkerThreads(), Engine::Fast);
  AnalysisData data(table, std::move(table.Counts), Engine::Fast);
  data.Kept = &kept;
  return RunOn(std::move(data), table, Engine::Fast);
}

}  // namespace vantrel
