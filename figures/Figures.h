// Figures of one run for publication: rarefaction curves, the contributions
// of each population to total diversity and richness, and the diversity and
// richness of each population. They draw values already computed (the
// results of a run and the rarefaction curve) and compute none of their
// own. 85 mm wide (one journal column) unless asked otherwise, text of 8
// and 9 points, colours of the Okabe-Ito palette; SVG, PDF or PNG (300 dots
// per inch) by the file's extension. A value that is undefined (Pb of a
// population holding fewer than n genes, and what is computed from it) is
// never drawn as data: it is left out, and a note on the figure says so.
// Large tables stay small and quick: population names are thinned to those
// that fit, curves keep at most two points per point of width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Results.h"
#include "base/CurveValues.h"
#include "figures/Canvas.h"

namespace vantrel {

struct CurveSeries {
  std::string Name;
  CurveValues Values;          // the expected number of alleles among g genes
  CurveValues StandardErrors;  // empty vector when there are none
};

// The rarefaction curves to draw: each population's, in input order (index
// 0 unused, like the results), and the pooled sample's.
struct CurvePlotInput {
  int32_t LargestSize = 0;      // the last g of the curves
  int32_t RarefactionSize = 0;  // n, marked by a line where the curves go beyond it
  std::vector<CurveSeries> Populations;
  CurveSeries Pooled;
};

enum class FigureKind { Curves, Contributions, Diversity, All };

// "curves", "contributions", "diversity" or "all"; raises EFigure for any
// other name.
FigureKind FigureKindByName(const std::string& name);

struct FigureOptions {
  // +- one standard error around the coloured curves, where given and while
  // few enough curves are coloured for the bands to stay apart.
  bool errorBands = true;
  // Up to this many populations every curve has its own colour and its name
  // at its end; above it the curves are grey and only the named ones (by
  // default the three highest and the three lowest) are coloured.
  std::size_t legendLimit = 12;
  // Curves up to each population's own sample size, n marked by a line
  // (false: every curve stops at n).
  bool curvesToSampleSize = true;
  double widthMillimetres = 85;       // 85: one journal column, 180: two; 40 to 500
  std::string sampleNoun = "genes";   // what g and n count: genes, individuals
  std::string alleleNoun = "alleles";  // what Pb counts: alleles, species, haplotypes
  // The populations named at their curves' ends, by name; empty: chosen as
  // above. A name that no population has raises EFigure.
  std::vector<std::string> labelled;
};

// The populations whose curves the curves' figure shades with +- one
// standard error: all that it reads of their standard errors beyond the
// one at n, besides whether a curve has any. None when a population asked
// for by name does not exist (drawing the figure raises EFigure).
std::vector<std::size_t> BandedCurves(const CurvePlotInput& curves, const FigureOptions& options);

// Where one panel was drawn: its plot area in points from the top left of
// its page, and the values at the area's edges. The bars, markers and
// curves of a panel lie at X(value) and Y(value); a population's bar is
// centred at X(its number).
struct PanelFrame {
  std::string name;  // the statistics it shows: "Cs Cd Ct", "Crs Crd Crt", "Hk", "Pb", "Pb(g)"
  std::size_t page;
  double left, top, width, height;
  double xLow, xHigh, yLow, yHigh;
  double X(double value) const { return left + (value - xLow) / (xHigh - xLow) * width; }
  double Y(double value) const { return top + height - (value - yLow) / (yHigh - yLow) * height; }
};

struct FigureLayout {
  double width = 0;                // points
  std::vector<double> pageHeights;  // points; SVG and PNG stack the pages on one
  std::vector<PanelFrame> panels;  // in SVG and PNG, `top` counts from the top of the stack
};

struct DrawnFigure {
  FigureLayout layout;
  std::string bytes;  // the file, in its format
};

// Draws the figures of `kind` in a file of `format`: Curves needs
// `curves`, All draws the curves only when they are given. Hk and Pb carry
// the bootstrap's percentile intervals when `bootstrap` is given, else
// +- one standard error: Hk's from VarHk, Pb's from the curve at n when the
// curves are given. Raises EFigure when the curves are asked for and
// missing, and for options out of their range.
DrawnFigure DrawFigure(FigureFormat format, FigureKind kind, const Results& results,
                       const CurvePlotInput* curves, const FigureOptions& options = {},
                       const BootstrapSummary* bootstrap = nullptr);

}  // namespace vantrel
