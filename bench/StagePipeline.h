// The stages of a run, one by one, for timing: a data set brought to the
// point just before a stage of the run sequence. A stage of the fast engine
// includes the work it shares with later stages (the mean frequencies
// without p), so each can be timed on its own.
#pragma once

#include "analysis/RunSequence.h"
#include "base/Table.h"

namespace vantrel::bench {

// The working area of a table, made as a run of this engine makes it, after
// the stages of the run sequence before `stage` (an element of kRunSequence
// itself, not a copy), each run with the same engine.
AnalysisData DataBefore(const InputTable& table, const StageStep& stage, Engine engine);

}  // namespace vantrel::bench
