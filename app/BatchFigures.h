// The figures that vantrel-batch draws with --plot, after the report and the
// table files: each file of the request gets the figures of its kind.
#pragma once

#include <string>
#include <vector>

#include "analysis/Results.h"
#include "base/CurveValues.h"
#include "figures/Figures.h"

namespace vantrel {

struct FigureRequest {
  std::vector<std::string> paths;  // each ends in .svg, .pdf or .png
  FigureKind kind = FigureKind::All;
};

// Whether the figures of this request draw the rarefaction curves.
bool DrawsCurves(const FigureRequest& request);

// Draws the figures of a run: the curves (when DrawsCurves) from the run's
// rarefaction curve, each population's with its standard errors and the
// pooled sample's.
void WriteFigures(const FigureRequest& request, const Results& results, const RarefactionCurve* curve);

}  // namespace vantrel
