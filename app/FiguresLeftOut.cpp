// The figure options of vantrel-batch in a build without figures: each one
// is refused, so a run that asks for figures reads and writes nothing.
#include "FigureArguments.h"

#include "base/Errors.h"

namespace vantrel {

const bool kFiguresBuilt = false;

std::shared_ptr<Output> FigureOutputOf(const std::vector<FigureOption>& given) {
  if (!given.empty()) throw EArgument(given.front().name + ": this vantrel-batch was built without figures");
  return nullptr;
}

}  // namespace vantrel
