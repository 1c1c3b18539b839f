#include "analysis/RunSequence.h"

#include <cstring>

#include "analysis/FastStages.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

void LiteralGeneDiversity(AnalysisData& data) { ComputeGeneDiversity(data); }

// The fast engine computes the mean frequencies without p once, for the
// richness-without stage and the pair stage, and drops them after the pair
// stage.
void FastRichnessWithout(AnalysisData& data) {
  data.MeanFreqWithout = FastMeanFrequencyWithout(data);
  FastRarefyWithoutPopulation(data, data.MeanFreqWithout);
}

void FastPairDiversity(AnalysisData& data) {
  ComputePairDiversityFrom(data, data.MeanFreqWithout);
  data.MeanFreqWithout = Rtens4();
}

}  // namespace

const StageStep kRunSequence[9] = {
    {"ResetTotals", ResetTotals, ResetTotals},
    {"ComputeSampleSizes", ComputeSampleSizes, ComputeSampleSizes},
    {"RarefyPopulations", RarefyPopulations, FastRarefyPopulations},
    {"CountsToFrequencies", CountsToFrequencies, CountsToFrequencies},
    {"RarefyTotal", RarefyTotal, RarefyTotal},
    {"RarefyWithoutPopulation", RarefyWithoutPopulation, FastRichnessWithout},
    {"ComputeGeneDiversity", LiteralGeneDiversity, FastComputeGeneDiversity},
    {"ComputePairDiversity", ComputePairDiversity, FastPairDiversity},
    {"ComputeHkVariance", ComputeHkVariance, ComputeHkVariance},
};

std::size_t StageIndex(const char* name) {
  std::size_t index = 0;
  while (index < std::size(kRunSequence) && std::strcmp(kRunSequence[index].name, name) != 0) {
    ++index;
  }
  return index;
}

}  // namespace vantrel
