// vantrel-batch's figure options (--plot and the options that shape its
// figures), checked and turned into the output they ask for. A build
// without figures (VANTREL_BUILD_FIGURES=OFF) takes FiguresLeftOut.cpp in
// place of FigureArguments.cpp: it refuses every figure option, so nothing
// is read or written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/Output.h"

namespace vantrel {

// Whether this build draws figures.
extern const bool kFiguresBuilt;

// One figure option as the command line gave it: its name with the dashes
// ("--plot") and its value.
struct FigureOption {
  std::string name, value;
};

// The figures' output the options ask for, or null without --plot (the
// other options then change nothing). Raises EArgument for a value an
// option does not take, and for any figure option in a build without
// figures.
std::shared_ptr<Output> FigureOutputOf(const std::vector<FigureOption>& given);

}  // namespace vantrel
