#include "figures/Figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <utility>

#include "base/Errors.h"
#include "figures/Canvas.h"
#include "figures/NiceTicks.h"

namespace vantrel {
namespace {

// The page: one journal column wide; every length below is in points.
constexpr double kWidth = 85 * kPointsPerMillimetre;
constexpr double kLeft = 44;   // y tick labels and the y axis title
constexpr double kRight = 8;
constexpr double kLabelRoom = 46;  // right of the curves, for the names of the extremes
constexpr double kMargin = 4;
constexpr double kTitleBand = 15;
constexpr double kBarPanelHeight = 110;
constexpr double kCurvePanelHeight = 150;
constexpr double kPanelGap = 8;
constexpr double kTickSize = 8;
constexpr double kTitleSize = 9;
constexpr double kTickLength = 2.5;
constexpr double kNamePitch = 9.5;   // the least distance between two population names
constexpr double kLongestName = 48;  // longer names are cut
constexpr double kLegendRow = 10;
constexpr std::size_t kExtremesNamed = 3;  // at each end, above the legend limit

constexpr double kBarLine = 0.8;      // Ct marks and the zero line
constexpr double kSeriesLine = 1.0;   // a population's curve up to the legend limit
constexpr double kCrowdLine = 0.35;   // a population's curve above it
constexpr double kPooledLine = 1.6;
constexpr double kMeanLine = 0.8;

// The dash patterns that, with the colours, tell up to 35 curves apart.
const std::vector<std::vector<double>> kDashes = {{}, {4, 1.5}, {1, 1.2}, {5, 1.5, 1, 1.5}, {2, 2}};

// Digits for a label beside a line: three significant ones.
std::string ShortNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 3);
  return std::string(text, end.ptr);
}

// A number's text as typeset: a minus sign rather than a hyphen.
std::string WithMinusSign(std::string text) {
  if (!text.empty() && text[0] == '-') text.replace(0, 1, "\xE2\x88\x92");
  return text;
}

std::string WithSize(const std::string& statistic, int32_t n) {
  return statistic + ", n = " + std::to_string(n);
}

// A frame over the page's plot area for population numbers 1 .. count.
PanelFrame PopulationFrame(std::string name, std::size_t page, double top, double height,
                           int32_t count, const Ticks& ticks) {
  return {std::move(name),       page, kLeft, top, kWidth - kLeft - kRight, height, 0.5,
          count + 0.5, ticks.values.front(), ticks.values.back()};
}

// The power of ten, a multiple of 3, that tick labels of small values are
// divided by: 0 unless every tick is below 0.05 in size (-3 for ticks of
// thousandths), so that labels stay short.
int LabelExponent(const Ticks& ticks) {
  double largest = 0;
  for (double value : ticks.values) largest = std::max(largest, std::fabs(value));
  if (largest == 0 || largest >= 0.05) return 0;
  return 3 * static_cast<int>(std::floor(std::log10(largest) / 3));
}

// " (x10^e)" with a multiplication sign and superscript digits.
std::string FactorText(int exponent) {
  static const char* const kSuperscripts[] = {"\xE2\x81\xB0", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
                                              "\xE2\x81\xB4", "\xE2\x81\xB5", "\xE2\x81\xB6",
                                              "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  std::string text = " (\xC3\x97" "10";
  if (exponent < 0) text += "\xE2\x81\xBB";  // superscript minus
  for (char digit : std::to_string(std::abs(exponent))) text += kSuperscripts[digit - '0'];
  return text + ")";
}

// The horizontal grid, the y axis with its round-number ticks and labels,
// the panel's title above it, and the y axis title beside it.
void DrawYAxis(Canvas& canvas, const PanelFrame& frame, const Ticks& ticks,
               const std::string& title, const std::string& axisTitle) {
  canvas.SetLine(0.4);
  canvas.SetColour(kLightGrey);
  for (double value : ticks.values) {
    canvas.StrokeLine({frame.left, frame.Y(value)}, {frame.left + frame.width, frame.Y(value)});
  }
  canvas.SetColour(kBlack);
  canvas.SetLine(0.5);
  canvas.StrokeLine({frame.left, frame.top}, {frame.left, frame.top + frame.height});
  const int exponent = LabelExponent(ticks);
  const double scale = std::pow(10.0, exponent);
  for (double value : ticks.values) {
    const double y = frame.Y(value);
    canvas.StrokeLine({frame.left - kTickLength, y}, {frame.left, y});
    const std::string label = TickText(value / scale, std::max(0, ticks.decimals + exponent));
    canvas.Text({frame.left - kTickLength - 1.5, y}, WithMinusSign(label), kTickSize, 1, 0.5);
  }
  canvas.Text({kMargin, frame.top - 5}, title, kTitleSize, 0, 0, false, true);
  canvas.Text({kMargin + 3, frame.top + frame.height / 2},
              exponent == 0 ? axisTitle : axisTitle + FactorText(exponent), kTickSize, 0.5, 1, true);
}

// Population numbers along the bottom of a frame: a tick for each, and the
// names, upright, as many as fit side by side (every k-th one otherwise).
void DrawPopulationAxis(Canvas& canvas, const PanelFrame& frame, const Results& results) {
  const double bottom = frame.top + frame.height;
  const int32_t count = results.NbPop;
  // Every name when they fit; otherwise every k-th, k a round number.
  const double needed = count * kNamePitch / frame.width;
  const int32_t every = needed <= 1 ? 1 : static_cast<int32_t>(RoundUp(needed));
  canvas.SetColour(kBlack);
  canvas.SetLine(0.5);
  canvas.StrokeLine({frame.left, bottom}, {frame.left + frame.width, bottom});
  double longest = 0;
  for (int32_t p = every; p <= count; p += every) {
    const double x = frame.X(p);
    canvas.StrokeLine({x, bottom}, {x, bottom + kTickLength});
    const std::string name = canvas.Fitted(results.PopulationNames[p], kTickSize, kLongestName);
    longest = std::max(longest, canvas.TextWidth(name, kTickSize));
    canvas.Text({x, bottom + kTickLength + 1.5}, name, kTickSize, 1, 0.5, true);
  }
  const std::string axisTitle =
      every == 1 ? "Population (input order)"
                 : "Population (input order, 1 name in " + std::to_string(every) + ")";
  const double titleLine = bottom + kTickLength + 1.5 + longest + 4;
  canvas.Text({frame.left + frame.width / 2, titleLine}, axisTitle, kTickSize, 0.5, 1);
}

// The height below a bar panel that the population axis needs, from a
// generous estimate of the names' widths (0.62 em per character).
double PopulationAxisHeight(const Results& results) {
  std::size_t characters = 0;
  for (std::size_t p = 1; p < results.PopulationNames.size(); ++p) {
    characters = std::max(characters, results.PopulationNames[p].size());
  }
  const double longest = std::min(kLongestName, 0.62 * kTickSize * static_cast<double>(characters));
  return kTickLength + 1.5 + longest + 4 + kTickSize + kMargin;
}

// A small legend entry at the right end of a panel's title line, drawn
// from right to left: returns the x where the next entry ends.
double LegendEntry(Canvas& canvas, double right, double baseline, const std::string& label,
                   const std::function<void(double x, double y)>& sample) {
  const double width = canvas.TextWidth(label, kTickSize);
  canvas.SetColour(kBlack);
  canvas.Text({right - width, baseline}, label, kTickSize, 0, 0);
  sample(right - width - 9, baseline - 3);
  return right - width - 18;
}

// Stacked bars: each population's within part and differentiation part,
// positive parts stacked upwards from zero and negative parts downwards,
// the total marked across the bar; one shared zero line.
PanelFrame DrawContributionPanel(Canvas& canvas, std::size_t page, double top,
                                 const Results& results, const Rtens3& within,
                                 const Rtens3& differentiation, const Rtens3& total,
                                 const std::string (&names)[3], const std::string& title,
                                 const std::string& axisTitle) {
  const int32_t count = results.NbPop;
  struct Bar {
    double low, high;
  };
  std::vector<Bar> withinBars(count + 1), differenceBars(count + 1);
  double low = 0, high = 0;
  for (int32_t p = 1; p <= count; ++p) {
    const double w = within[p], d = differentiation[p];
    withinBars[p] = w >= 0 ? Bar{0, w} : Bar{w, 0};
    const double base = (w >= 0) == (d >= 0) ? w : 0;
    differenceBars[p] = d >= 0 ? Bar{base, base + d} : Bar{base + d, base};
    low = std::min({low, withinBars[p].low, differenceBars[p].low, total[p]});
    high = std::max({high, withinBars[p].high, differenceBars[p].high, total[p]});
  }
  const Ticks ticks = NiceTicks(low, high, 5);
  const PanelFrame frame =
      PopulationFrame(names[0] + " " + names[1] + " " + names[2], page, top, kBarPanelHeight,
                      count, ticks);
  DrawYAxis(canvas, frame, ticks, title, axisTitle);

  const double slot = frame.width / count;
  // Narrow slots are filled whole: a gap under a pixel would only blur.
  const double barWidth = slot >= 2.5 ? 0.7 * slot : slot;
  auto drawBars = [&](const std::vector<Bar>& bars, Colour colour) {
    canvas.SetColour(colour);
    for (int32_t p = 1; p <= count; ++p) {
      const double yHigh = frame.Y(bars[p].high);
      canvas.FillRectangle(frame.X(p) - barWidth / 2, yHigh, barWidth,
                           frame.Y(bars[p].low) - yHigh);
    }
  };
  drawBars(withinBars, kBlue);
  drawBars(differenceBars, kOrange);
  canvas.SetColour(kBlack);
  canvas.SetLine(kBarLine);
  const double markWidth = std::max(barWidth, 0.6);
  for (int32_t p = 1; p <= count; ++p) {
    const double y = frame.Y(total[p]);
    canvas.StrokeLine({frame.X(p) - markWidth / 2, y}, {frame.X(p) + markWidth / 2, y});
  }
  canvas.SetLine(0.5);
  canvas.StrokeLine({frame.left, frame.Y(0)}, {frame.left + frame.width, frame.Y(0)});

  double right = kWidth - kRight;
  const double baseline = top - 5;
  right = LegendEntry(canvas, right, baseline, names[2], [&](double x, double y) {
    canvas.SetLine(kBarLine);
    canvas.StrokeLine({x - 3, y}, {x + 3, y});
  });
  right = LegendEntry(canvas, right, baseline, names[1], [&](double x, double y) {
    canvas.SetColour(kOrange);
    canvas.FillRectangle(x - 3, y - 3, 6, 6);
  });
  LegendEntry(canvas, right, baseline, names[0], [&](double x, double y) {
    canvas.SetColour(kBlue);
    canvas.FillRectangle(x - 3, y - 3, 6, 6);
  });
  return frame;
}

// One value per population as a square mark, with +- one standard error
// where its variance is positive, and the mean as a dashed line.
PanelFrame DrawValuePanel(Canvas& canvas, std::size_t page, double top, const Results& results,
                          const Rtens3& values, const Rtens3* variances, double mean,
                          const std::string& name, const std::string& meanName,
                          const std::string& title, const std::string& axisTitle,
                          Colour colour) {
  const int32_t count = results.NbPop;
  auto error = [&](int32_t p) {
    return variances != nullptr && (*variances)[p] > 0 ? std::sqrt((*variances)[p]) : 0.0;
  };
  double low = mean, high = mean;
  for (int32_t p = 1; p <= count; ++p) {
    low = std::min(low, values[p] - error(p));
    high = std::max(high, values[p] + error(p));
  }
  const Ticks ticks = NiceTicks(low, high, 5);
  const PanelFrame frame = PopulationFrame(name, page, top, kBarPanelHeight, count, ticks);
  DrawYAxis(canvas, frame, ticks, title, axisTitle);

  const double mark = std::clamp(0.6 * frame.width / count, 0.6, 3.0);
  canvas.SetColour(colour);
  canvas.SetLine(std::min(0.6, mark / 2));
  for (int32_t p = 1; p <= count; ++p) {
    if (error(p) > 0) {
      canvas.StrokeLine({frame.X(p), frame.Y(values[p] - error(p))},
                        {frame.X(p), frame.Y(values[p] + error(p))});
    }
  }
  for (int32_t p = 1; p <= count; ++p) {
    canvas.FillRectangle(frame.X(p) - mark / 2, frame.Y(values[p]) - mark / 2, mark, mark);
  }
  canvas.SetColour(kVermillion);
  canvas.SetLine(kMeanLine, {3, 2});
  canvas.StrokeLine({frame.left, frame.Y(mean)}, {frame.left + frame.width, frame.Y(mean)});
  LegendEntry(canvas, kWidth - kRight, top - 5,
              "mean " + meanName + " = " + WithMinusSign(ShortNumber(mean)),
              [&](double x, double y) {
                canvas.SetColour(kVermillion);
                canvas.StrokeLine({x - 5, y}, {x + 5, y});
              });
  return frame;
}

// The line style of population i (from 0) up to the legend limit.
void UseSeriesStyle(Canvas& canvas, std::size_t i) {
  constexpr std::size_t colours = std::size(kSeriesColours);
  canvas.SetColour(kSeriesColours[i % colours]);
  canvas.SetLine(kSeriesLine, kDashes[(i / colours) % kDashes.size()]);
}

// The runs of defined values of a curve, each as points of the frame; at
// most about two points per point of width, the last defined value of each
// run always kept.
std::vector<std::vector<Point>> CurveRuns(const PanelFrame& frame, const CurveValues& values,
                                          const std::function<double(std::size_t)>& valueAt) {
  const std::size_t last = values.size() - 1;
  const std::size_t stride =
      std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(last) / (2 * frame.width)));
  std::vector<std::vector<Point>> runs;
  std::vector<Point> run;
  for (std::size_t g = 1; g <= last; ++g) {
    if (!values[g]) {
      if (!run.empty()) runs.push_back(std::move(run));
      run.clear();
      continue;
    }
    const bool endOfRun = g == last || !values[g + 1];
    if ((g - 1) % stride == 0 || endOfRun) {
      run.push_back({frame.X(static_cast<double>(g)), frame.Y(valueAt(g))});
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

void DrawCurve(Canvas& canvas, const PanelFrame& frame, const CurveValues& values) {
  for (const auto& run : CurveRuns(frame, values, [&](std::size_t g) { return *values[g]; })) {
    canvas.StrokePolyline(run);
  }
}

// The band of +- one standard error around a curve, where both are defined.
void DrawBand(Canvas& canvas, const PanelFrame& frame, const CurveSeries& series) {
  CurveValues both(series.Values.size());
  for (std::size_t g = 1; g < both.size() && g < series.StandardErrors.size(); ++g) {
    if (series.Values[g] && series.StandardErrors[g]) both[g] = series.Values[g];
  }
  const auto& errors = series.StandardErrors;
  const auto upper = CurveRuns(frame, both, [&](std::size_t g) { return *both[g] + *errors[g]; });
  const auto lower = CurveRuns(frame, both, [&](std::size_t g) { return *both[g] - *errors[g]; });
  for (std::size_t r = 0; r < upper.size(); ++r) {
    std::vector<Point> polygon = upper[r];
    polygon.insert(polygon.end(), lower[r].rbegin(), lower[r].rend());
    canvas.FillPolygon(polygon);
  }
}

// The value of a curve at its last defined g, with that g; none when the
// curve has no value.
std::optional<std::pair<std::size_t, double>> LastValue(const CurveValues& values) {
  for (std::size_t g = values.size(); g-- > 1;) {
    if (values[g]) return std::pair{g, *values[g]};
  }
  return std::nullopt;
}

// The populations named beside the curves above the legend limit: the
// highest and the lowest by their last value.
std::vector<std::size_t> Extremes(const CurvePlotInput& curves) {
  std::vector<std::pair<double, std::size_t>> ends;
  for (std::size_t p = 1; p < curves.Populations.size(); ++p) {
    if (auto end = LastValue(curves.Populations[p].Values)) ends.push_back({end->second, p});
  }
  std::sort(ends.begin(), ends.end());
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i < kExtremesNamed || i + kExtremesNamed >= ends.size()) chosen.push_back(ends[i].second);
  }
  return chosen;
}

// Names at the right ends of curves, moved apart vertically so that none
// overlaps the next.
void DrawEndLabels(Canvas& canvas, const PanelFrame& frame, const CurvePlotInput& curves,
                   const std::vector<std::size_t>& named) {
  struct Label {
    double x, y;
    std::size_t series;
  };
  std::vector<Label> labels;
  for (std::size_t p : named) {
    const auto end = LastValue(curves.Populations[p].Values);
    labels.push_back({frame.X(static_cast<double>(end->first)) + 2, frame.Y(end->second), p});
  }
  std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.y < b.y; });
  for (std::size_t i = 1; i < labels.size(); ++i) {
    labels[i].y = std::max(labels[i].y, labels[i - 1].y + kTickSize);
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    UseSeriesStyle(canvas, static_cast<std::size_t>(
                               std::find(named.begin(), named.end(), labels[i].series) - named.begin()));
    const std::string name = canvas.Fitted(curves.Populations[labels[i].series].Name, kTickSize,
                                           kWidth - labels[i].x - 1);
    canvas.Text({labels[i].x, labels[i].y}, name, kTickSize, 0, 0.5);
  }
}

// The legend names every population in three columns up to the legend
// limit; above it, it has two entries side by side.
std::size_t LegendColumns(const CurvePlotInput& curves, const FigureOptions& options) {
  return curves.Populations.size() - 1 <= options.legendLimit ? 3 : 2;
}

std::size_t LegendRows(const CurvePlotInput& curves, const FigureOptions& options) {
  const std::size_t populations = curves.Populations.size() - 1;
  const std::size_t entries = populations <= options.legendLimit ? populations + 1 : 2;
  const std::size_t columns = LegendColumns(curves, options);
  return (entries + columns - 1) / columns;
}

double CurvesPageHeight(const CurvePlotInput& curves, const FigureOptions& options) {
  return kMargin + kTitleBand + kCurvePanelHeight + 2 * (kTickSize + 4) +
         kLegendRow * static_cast<double>(LegendRows(curves, options)) + kMargin;
}

void DrawLegend(Canvas& canvas, double top, const CurvePlotInput& curves,
                const FigureOptions& options) {
  const std::size_t populations = curves.Populations.size() - 1;
  const bool all = populations <= options.legendLimit;
  struct Entry {
    std::string label;
    std::function<void()> style;
  };
  std::vector<Entry> entries = {{"pooled (RT)", [&] {
                                   canvas.SetColour(kBlack);
                                   canvas.SetLine(kPooledLine);
                                 }}};
  if (all) {
    for (std::size_t p = 1; p <= populations; ++p) {
      entries.push_back({curves.Populations[p].Name, [&canvas, p] { UseSeriesStyle(canvas, p - 1); }});
    }
  } else {
    entries.push_back({"other populations", [&] {
                         canvas.SetColour(kGrey);
                         canvas.SetLine(kSeriesLine);
                       }});
  }
  const std::size_t columns = LegendColumns(curves, options);
  const double column = (kWidth - 2 * kMargin) / static_cast<double>(columns);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double x = kMargin + column * static_cast<double>(i % columns);
    const double y = top + kLegendRow * static_cast<double>(i / columns) + kLegendRow / 2;
    entries[i].style();
    canvas.StrokeLine({x, y}, {x + 14, y});
    canvas.SetColour(kBlack);
    canvas.Text({x + 17, y}, canvas.Fitted(entries[i].label, kTickSize, column - 19), kTickSize, 0,
                0.5);
  }
}

PanelFrame DrawCurvesPage(Canvas& canvas, std::size_t page, double pageTop,
                          const CurvePlotInput& curves, const FigureOptions& options) {
  const std::size_t populations = curves.Populations.size() - 1;
  const bool all = populations <= options.legendLimit;
  const bool bands = options.errorBands && all;
  double low = 1, high = 1;
  auto widen = [&](const CurveSeries& series, bool withErrors) {
    for (std::size_t g = 1; g < series.Values.size(); ++g) {
      if (!series.Values[g]) continue;
      double error = 0;
      if (withErrors && g < series.StandardErrors.size() && series.StandardErrors[g]) {
        error = *series.StandardErrors[g];
      }
      low = std::min(low, *series.Values[g] - error);
      high = std::max(high, *series.Values[g] + error);
    }
  };
  for (std::size_t p = 1; p <= populations; ++p) widen(curves.Populations[p], bands);
  widen(curves.Pooled, false);
  const Ticks yTicks = NiceTicks(std::min(0.0, low), high, 5);
  const Ticks xTicks = NiceTicks(0, std::max(curves.LargestSize, 1), 5);
  const double top = pageTop + kMargin + kTitleBand;
  const double right = all ? kRight : kLabelRoom;
  const PanelFrame frame{"Pb(g)",
                         page,
                         kLeft,
                         top,
                         kWidth - kLeft - right,
                         kCurvePanelHeight,
                         xTicks.values.front(),
                         xTicks.values.back(),
                         yTicks.values.front(),
                         yTicks.values.back()};
  DrawYAxis(canvas, frame, yTicks, "Rarefaction curves",
            "Expected number of alleles Pb(g)");
  const double bottom = frame.top + frame.height;
  canvas.SetColour(kBlack);
  canvas.SetLine(0.5);
  canvas.StrokeLine({frame.left, bottom}, {frame.left + frame.width, bottom});
  for (double value : xTicks.values) {
    canvas.StrokeLine({frame.X(value), bottom}, {frame.X(value), bottom + kTickLength});
    canvas.Text({frame.X(value), bottom + kTickLength + 1.5}, TickText(value, xTicks.decimals),
                kTickSize, 0.5, 1);
  }
  canvas.Text({frame.left + frame.width / 2, bottom + 2 * (kTickSize + 4) - 3},
              "Subsample size g (genes), up to n = " + std::to_string(curves.LargestSize),
              kTickSize, 0.5, 0);

  if (bands) {
    for (std::size_t p = 1; p <= populations; ++p) {
      canvas.SetColour(kSeriesColours[(p - 1) % std::size(kSeriesColours)], 0.15);
      DrawBand(canvas, frame, curves.Populations[p]);
    }
  }
  const std::vector<std::size_t> named = all ? std::vector<std::size_t>() : Extremes(curves);
  for (std::size_t p = 1; p <= populations; ++p) {
    if (all) {
      UseSeriesStyle(canvas, p - 1);
    } else {
      canvas.SetColour(kGrey, 0.6);
      canvas.SetLine(kCrowdLine);
    }
    DrawCurve(canvas, frame, curves.Populations[p].Values);
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    UseSeriesStyle(canvas, i);
    DrawCurve(canvas, frame, curves.Populations[named[i]].Values);
  }
  canvas.SetColour(kBlack);
  canvas.SetLine(kPooledLine);
  DrawCurve(canvas, frame, curves.Pooled.Values);
  if (!all) DrawEndLabels(canvas, frame, curves, named);
  DrawLegend(canvas, bottom + 2 * (kTickSize + 4), curves, options);
  return frame;
}

double BarPageHeight(const Results& results) {
  return kMargin + 2 * (kTitleBand + kBarPanelHeight) + kPanelGap +
         PopulationAxisHeight(results);
}

std::vector<PanelFrame> DrawContributionsPage(Canvas& canvas, std::size_t page, double pageTop,
                                              const Results& results) {
  const double first = pageTop + kMargin + kTitleBand;
  const double second = first + kBarPanelHeight + kPanelGap + kTitleBand;
  static const std::string diversity[3] = {"Cs", "Cd", "Ct"};
  static const std::string richness[3] = {"Crs", "Crd", "Crt"};
  std::vector<PanelFrame> frames = {
      DrawContributionPanel(canvas, page, first, results, results.Cs, results.Cd, results.Ct,
                            diversity, "Contribution to diversity", "Ct"),
      DrawContributionPanel(canvas, page, second, results, results.Crs, results.Crd, results.Crt,
                            richness, "Contribution to richness",
                            WithSize("Crt", results.RarefactionSize))};
  DrawPopulationAxis(canvas, frames[1], results);
  return frames;
}

std::vector<PanelFrame> DrawDiversityPage(Canvas& canvas, std::size_t page, double pageTop,
                                          const Results& results) {
  const double first = pageTop + kMargin + kTitleBand;
  const double second = first + kBarPanelHeight + kPanelGap + kTitleBand;
  std::vector<PanelFrame> frames = {
      DrawValuePanel(canvas, page, first, results, results.Hk, &results.VarHk, results.hS, "Hk",
                     "hS", "Gene diversity", "Hk \xC2\xB1 se", kBlue),
      DrawValuePanel(canvas, page, second, results, results.Pb, nullptr, results.RS, "Pb", "RS",
                     "Allelic richness", WithSize("Pb", results.RarefactionSize),
                     kBluishGreen)};
  DrawPopulationAxis(canvas, frames[1], results);
  return frames;
}

}  // namespace

FigureKind FigureKindByName(const std::string& name) {
  if (name == "curves") return FigureKind::Curves;
  if (name == "contributions") return FigureKind::Contributions;
  if (name == "diversity") return FigureKind::Diversity;
  if (name == "all") return FigureKind::All;
  throw EFigure("the kind of figure is curves, contributions, diversity or all, not " + name);
}

DrawnFigure DrawFigure(FigureFormat format, FigureKind kind, const Results& results,
                       const CurvePlotInput* curves, const FigureOptions& options) {
  if (kind == FigureKind::Curves && curves == nullptr) {
    throw EFigure("the curves figure needs the rarefaction curves");
  }
  std::vector<FigureKind> pages;
  if (kind == FigureKind::All) {
    if (curves != nullptr) pages.push_back(FigureKind::Curves);
    pages.push_back(FigureKind::Contributions);
    pages.push_back(FigureKind::Diversity);
  } else {
    pages.push_back(kind);
  }
  FigureLayout layout;
  layout.width = kWidth;
  for (FigureKind page : pages) {
    layout.pageHeights.push_back(page == FigureKind::Curves ? CurvesPageHeight(*curves, options)
                                                            : BarPageHeight(results));
  }
  Canvas canvas(format, kWidth, layout.pageHeights);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const double top = canvas.BeginPage(page);
    switch (pages[page]) {
      case FigureKind::Curves:
        layout.panels.push_back(DrawCurvesPage(canvas, page, top, *curves, options));
        break;
      case FigureKind::Contributions:
        for (auto& frame : DrawContributionsPage(canvas, page, top, results)) {
          layout.panels.push_back(frame);
        }
        break;
      default:
        for (auto& frame : DrawDiversityPage(canvas, page, top, results)) {
          layout.panels.push_back(frame);
        }
        break;
    }
  }
  std::string bytes = canvas.Finish();
  return {std::move(layout), std::move(bytes)};
}

}  // namespace vantrel
