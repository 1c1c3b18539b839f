// One call that computes all that a run's outputs need: the results of the
// table, their warnings, and, as asked, the rarefaction curve (whole or at
// the rarefaction size), the jackknife and the bootstrap. No file is
// touched.
#pragma once

#include <string>

#include "analysis/Output.h"
#include "base/Notices.h"
#include "base/Table.h"

namespace vantrel {

// Each warning of the run is told to onWarning as soon as it is known (the
// products keep them too), so that a later failure does not hide it.
// Computes the products of a run of `table`, read from the input that the
// warnings name inputName; the products' own inputName is left to the
// caller. The table's counts are taken over when nothing after the run
// needs them. The whole curve's warnings are told beginning "curve: ".
// Raises the run's failures, and EArgument or EInterrupted from the
// intervals.
RunProducts ComputeProducts(InputTable&& table, const std::string& inputName, const OutputNeeds& needs,
                            const WarningNotice& onWarning = {}, const BootstrapProgress& progress = {});

}  // namespace vantrel
