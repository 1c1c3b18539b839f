// The stages of a run in their order, each in its literal and its fast form.
#include "analysis/RunSequence.h"

#include "analysis/FastStages.h"
#include "analysis/Stages.h"

namespace vantrel {
namespace {

void LiteralGeneDiversity(AnalysisData& data) { ComputeGeneDiversity(data); }

// Nothing after the richness stage reads the absence probabilities: the
// fast stage sums Pb as they come and keeps none.
void FastRichness(AnalysisData& data) {
  data.AbsentProb = Rtens4();
  FastRarefyPopulations(data);
}

// The mean frequencies without p serve two stages (the frequencies do not
// change between them): the pair stage's sums are taken from them here, and
// they are dropped before the gene diversity stage builds its pair
// identities.
void FastRichnessWithout(AnalysisData& data) {
  const Rtens4 meanFreqWithout = FastMeanFrequencyWithout(data);
  data.PoolIdentitySums = FastPoolIdentitySums(data, meanFreqWithout);
  FastRarefyWithoutPopulation(data, meanFreqWithout);
}

void FastPairDiversity(AnalysisData& data) {
  FastComputePairDiversity(data, data.PoolIdentitySums);
  data.PoolIdentitySums = Rtens3();
}

}  // namespace

const StageStep kRunSequence[9] = {
    {"ResetTotals", ResetTotals, ResetTotals},
    {"ComputeSampleSizes", ComputeSampleSizes, FastComputeSampleSizes},
    {"RarefyPopulations", RarefyPopulations, FastRichness},
    {"CountsToFrequencies", CountsToFrequencies, FastCountsToFrequencies},
    {"RarefyTotal", RarefyTotal, FastRarefyTotal},
    {"RarefyWithoutPopulation", RarefyWithoutPopulation, FastRichnessWithout},
    {"ComputeGeneDiversity", LiteralGeneDiversity, FastComputeGeneDiversity},
    {"ComputePairDiversity", ComputePairDiversity, FastPairDiversity},
    {"ComputeHkVariance", ComputeHkVariance, FastComputeHkVariance},
};

}  // namespace vantrel
