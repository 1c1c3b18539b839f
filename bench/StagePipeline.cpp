#include "bench/StagePipeline.h"

#include "analysis/FastStages.h"
#include "analysis/Stages.h"

namespace vantrel::bench {

std::string StageName(Stage stage) {
  switch (stage) {
    case Stage::SampleSizes:
      return "SampleSizes";
    case Stage::RarefyPopulations:
      return "RarefyPopulations";
    case Stage::CountsToFrequencies:
      return "CountsToFrequencies";
    case Stage::RarefyTotal:
      return "RarefyTotal";
    case Stage::RarefyWithoutPopulation:
      return "RarefyWithoutPopulation";
    case Stage::GeneDiversity:
      return "GeneDiversity";
    case Stage::PairDiversity:
      return "PairDiversity";
    case Stage::HkVariance:
      return "HkVariance";
  }
  return "?";
}

void RunStage(AnalysisData& data, Stage stage, Engine engine) {
  const bool fast = engine == Engine::Fast;
  switch (stage) {
    case Stage::SampleSizes:
      ComputeSampleSizes(data);
      break;
    case Stage::RarefyPopulations:
      fast ? FastRarefyPopulations(data) : RarefyPopulations(data);
      break;
    case Stage::CountsToFrequencies:
      CountsToFrequencies(data);
      break;
    case Stage::RarefyTotal:
      RarefyTotal(data);
      break;
    case Stage::RarefyWithoutPopulation:
      if (fast) {
        FastRarefyWithoutPopulation(data, FastMeanFrequencyWithout(data));
      } else {
        RarefyWithoutPopulation(data);
      }
      break;
    case Stage::GeneDiversity:
      if (fast) {
        FastComputeGeneDiversity(data);
      } else {
        ComputeGeneDiversity(data);
      }
      break;
    case Stage::PairDiversity:
      fast ? ComputePairDiversityFrom(data, FastMeanFrequencyWithout(data))
           : ComputePairDiversity(data);
      break;
    case Stage::HkVariance:
      ComputeHkVariance(data);
      break;
  }
}

AnalysisData DataBefore(const AnalysisData& table, Stage stage) {
  AnalysisData data = table;
  data.CreateResultArrays();
  ResetTotals(data);
  for (Stage earlier : kStages) {
    if (earlier == stage) break;
    RunStage(data, earlier, Engine::Fast);
  }
  return data;
}

}  // namespace vantrel::bench
