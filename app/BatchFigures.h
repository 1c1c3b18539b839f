// The figures that vantrel-batch draws with --plot, after the report and the
// table files: each file of the request gets the figures of its kind.
#pragma once

#include <string>
#include <vector>

#include "analysis/Results.h"
#include "base/Table.h"
#include "figures/Figures.h"

namespace vantrel {

struct FigureRequest {
  std::vector<std::string> paths;  // each ends in .svg, .pdf or .png
  FigureKind kind = FigureKind::All;
};

// Draws the figures of a run. The rarefaction curves, when the kind needs
// them, come from the run's own rarefaction stages repeated on the table for
// every subsample size g from 1 to n: the value at g = n is the run's Pb bit
// for bit, a population has no value where its sample is smaller than g, and
// there are no standard errors. This stands in for a rarefaction curve
// computed once by the analysis layer.
void WriteFigures(const FigureRequest& request, const InputTable& table, const Results& results);

}  // namespace vantrel
