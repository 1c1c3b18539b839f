// The stages of a run, one by one, for timing: a data set brought to the
// point just before a stage, and that stage run with either engine. A stage
// of the fast engine includes the work it needs that the fast run shares
// between stages (the mean frequencies without p).
#pragma once

#include <string>

#include "analysis/AnalysisData.h"

namespace vantrel::bench {

enum class Stage {
  SampleSizes,
  RarefyPopulations,
  CountsToFrequencies,
  RarefyTotal,
  RarefyWithoutPopulation,
  GeneDiversity,
  PairDiversity,
  HkVariance,
};
inline constexpr Stage kStages[] = {Stage::SampleSizes,
                                    Stage::RarefyPopulations,
                                    Stage::CountsToFrequencies,
                                    Stage::RarefyTotal,
                                    Stage::RarefyWithoutPopulation,
                                    Stage::GeneDiversity,
                                    Stage::PairDiversity,
                                    Stage::HkVariance};

std::string StageName(Stage stage);

void RunStage(AnalysisData& data, Stage stage, Engine engine);

// The data set after ResetTotals and the stages before `stage` (fast engine),
// with its result arrays created.
AnalysisData DataBefore(const AnalysisData& table, Stage stage);

}  // namespace vantrel::bench
