#include "analysis/AnalysisData.h"

#include <unistd.h>

#include <algorithm>

#include "base/Errors.h"
#include "analysis/FastStages.h"
#include "analysis/Parallel.h"
#include "analysis/Stages.h"
#include "report/Report.h"

namespace vantrel {

void AnalysisData::SizeResultArrays(std::size_t alleles, std::size_t populations) {
  AbsentProb = Rtens4(alleles, populations);
  for (Rtens3* vector : {&N, &SumP2, &SumP3, &Hk, &VarHk, &DHs, &DHt, &DGst, &HsWithout,
                         &HtWithout, &Ct, &Cs, &Cd, &Pb, &Crt, &Crs, &Crd, &NAll}) {
    *vector = Rtens3(populations);
  }
  AbsentProbTot = Rtens1(alleles);
  AlleleTotal = Itens1(alleles);
}

void AnalysisData::CreateResultArrays() {
  SizeResultArrays(static_cast<std::size_t>(NbAll) + 1, static_cast<std::size_t>(NbPop) + 1);
}

void AnalysisData::ReleaseResultArrays() { SizeResultArrays(0, 0); }

void EnsureMemoryFor(int32_t nbAll, int32_t nbPop) {
  if (nbAll < -1) {
    throw EOutOfMemory("Out of memory: a table of " + std::to_string(nbAll) +
                       " alleles cannot be allocated");
  }
  // What a run keeps at once at its largest, for either engine: the table
  // all along, plus
  // - literal: the absence probabilities of the populations, and the work
  //   matrices of the richness-without stage (two real, one integer), or
  //   later the matrix of pair identities;
  // - fast: the mean frequencies without p (during the richness-without
  //   stage), or later the triangle of pair identities;
  // plus the vectors (and the reader's group of 64 populations) and, for the
  // fast engine, a few buffers per thread over the alleles and the
  // populations (the increment tables of the running sums: up to 24 of 37
  // bytes per population) and a tile of pair identities.
  const long double cells = (nbAll + 1.0L) * (nbPop + 1.0L);
  const long double pairs = (nbPop + 1.0L) * (nbPop + 1.0L);
  const long double literal = cells * (8 + 8 + 8 + 8 + 4) + pairs * 8;
  const long double fast = cells * 8 + std::max(cells * 8, pairs / 2 * 8);
  const long double vectors = (nbPop + 1.0L) * 8 * 24 + (nbAll + 1.0L) * 8 * (4 + 64);
  const long double perThread = (nbAll + 1.0L) * 24 * 64 + (nbPop + 1.0L) * (32 + 24 * 37) + (1 << 17);
  const long double bytes = std::max(literal, fast) + vectors + perThread * WorkerThreads();
  const long double available =
      static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  if (bytes > available) {
    throw EOutOfMemory("Out of memory: " + std::to_string(nbAll) + " alleles by " +
                       std::to_string(nbPop) + " populations need about " +
                       std::to_string(static_cast<unsigned long long>(bytes / (1 << 20))) +
                       " MiB, more than this machine's " +
                       std::to_string(static_cast<unsigned long long>(available / (1 << 20))) +
                       " MiB");
  }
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
  ResetTotals(data);
  ComputeSampleSizes(data);
  if (engine == Engine::Literal) {
    RarefyPopulations(data);
    CountsToFrequencies(data);
    RarefyTotal(data);
    RarefyWithoutPopulation(data);
    ComputeGeneDiversity(data);
    ComputePairDiversity(data);
  } else {
    // Nothing after the richness stage reads the absence probabilities: the
    // fast stage sums Pb as they come and keeps none.
    data.AbsentProb = Rtens4();
    FastRarefyPopulations(data);
    CountsToFrequencies(data);
    RarefyTotal(data);
    // The mean frequencies without p serve two stages (the frequencies do
    // not change between them); they are dropped before the gene diversity
    // stage builds its pair identities, with what the pair stage needs of
    // them summed beforehand.
    Rtens3 poolIdentitySums;
    {
      const Rtens4 meanFreqWithout = FastMeanFrequencyWithout(data);
      poolIdentitySums = FastPoolIdentitySums(data, meanFreqWithout);
      FastRarefyWithoutPopulation(data, meanFreqWithout);
    }
    FastComputeGeneDiversity(data);
    FastComputePairDiversity(data, poolIdentitySums);
  }
  ComputeHkVariance(data);
}

void RunAnalysis(AnalysisData& data, const std::string& outputPath, StatusText& status,
                 Engine engine) {
  struct ReleaseOnExit {
    AnalysisData& data;
    ~ReleaseOnExit() { data.ReleaseResultArrays(); }
  } release{data};
  data.CreateResultArrays();
  RunStages(data, engine);
  WriteReport(data, outputPath, status);
}

}  // namespace vantrel
