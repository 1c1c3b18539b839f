#include "StagePipeline.h"

namespace vantrel::bench {

AnalysisData DataBefore(const InputTable& table, const StageStep& stage) {
  AnalysisData data(table);
  for (const StageStep& earlier : kRunSequence) {
    if (&earlier == &stage) break;
    earlier.Run(data, Engine::Fast);
  }
  return data;
}

}  // namespace vantrel::bench
