// The figures as an output of a run: each file of the request gets the
// figures of its kind, drawn from the run's results and, for the curves,
// from the whole rarefaction curve, with the bootstrap's intervals when the
// run has them; all the files are written whole or none, after every figure
// is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/Output.h"
#include "figures/Figures.h"

namespace vantrel {

// The curves to draw from a run's rarefaction curve, with n the run's
// rarefaction size: each population's richness with its standard errors,
// and the pooled sample's richness.
CurvePlotInput CurvesToDraw(const RarefactionCurve& curve, int32_t n);

// The standard errors beyond n that the curves' figure drawn with `options`
// reads of the curve to each sample's size (OutputNeeds::sampleCurveErrors).
std::shared_ptr<const ErrorsBeyondN> CurveErrorsDrawn(const FigureOptions& options);

class FigureOutput final : public Output {
 public:
  // Each path ends in .svg, .pdf or .png (FormatOfPath).
  FigureOutput(std::vector<std::string> paths, FigureKind kind, FigureOptions options = {});
  OutputNeeds Needs() const override;
  void Write(const RunProducts& products, const OutputNotes& notes) const override;
  std::vector<std::string> Paths() const override { return paths_; }
  std::string Use() const override { return "the figure"; }

 private:
  std::vector<std::string> paths_;
  FigureKind kind_;
  FigureOptions options_;
};

}  // namespace vantrel
