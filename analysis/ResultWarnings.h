// Warnings that need the results of a run: a population whose sample is
// smaller than the rarefaction size. Like the reader's warnings they never
// change the results, the report or the exit status.
#pragma once

#include <string>
#include <vector>

#include "analysis/Results.h"
#include "base/Table.h"

namespace vantrel {

// A warning when populations hold fewer genes than the rarefaction size:
// it names the file (inputName), the first such population and its line,
// says what its Pb then is, and names up to five more.
std::vector<std::string> ResultWarnings(const InputTable& table, const Results& results,
                                        const std::string& inputName);

}  // namespace vantrel
