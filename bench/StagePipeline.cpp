/*
 * Replays the run sequence on a fresh working area and stops just short of one stage, so that
 * stage can be timed alone.
 */
#include "StagePipeline.h"

#include <stdexcept>
#include <string>

namespace vantrel::bench {

AnalysisData DataBefore(const InputTable& table, const StageStep& stage, Engine engine) {
  AnalysisData data(table, Rtens4(table.Counts), engine);
  for (const StageStep& earlier : kRunSequence) {
    // Matched by address: a copy would run every stage, then throw.
    if (&earlier == &stage) return data;
    earlier.Run(data, engine);
  }
  throw std::logic_error(std::string("not a stage of the run sequence: ") + stage.name);
}

}  // namespace vantrel::bench
