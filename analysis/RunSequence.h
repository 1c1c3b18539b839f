// The run sequence: the stages of one analysis in their fixed order, each
// with its literal and its fast form. The run, the tests and the
// benchmarks all walk this one list.
#pragma once

#include <cstddef>

#include "analysis/AnalysisData.h"

namespace vantrel {

struct StageStep {
  const char* name;
  void (*literal)(AnalysisData&);
  void (*fast)(AnalysisData&);
  void Run(AnalysisData& data, Engine engine) const {
    (engine == Engine::Literal ? literal : fast)(data);
  }
};

extern const StageStep kRunSequence[9];

}  // namespace vantrel
