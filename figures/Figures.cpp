#include "figures/Figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>
#include <utility>

#include "analysis/Statistics.h"
#include "base/Errors.h"
#include "base/Shown.h"
#include "figures/Canvas.h"
#include "figures/NiceTicks.h"

namespace vantrel {
namespace {

// Every length below is in points; the page's width is the canvas's.
constexpr double kLeft = 44;   // y tick labels and the y axis title
constexpr double kRight = 8;
constexpr double kLabelRoom = 46;  // right of the curves, for the names at their ends
constexpr double kMargin = 4;
constexpr double kTitleBand = 15;
constexpr double kBarPanelHeight = 110;
constexpr double kCurvePanelHeight = 150;
constexpr double kPanelGap = 8;
constexpr double kTickSize = 8;
constexpr double kTitleSize = 9;
constexpr double kNoteSize = 7;
constexpr double kNoteRow = 8.5;
constexpr double kTickLength = 2.5;
constexpr double kNamePitch = 9.5;   // the least distance between two population names
constexpr double kLongestName = 90;  // longer names are shortened in the middle
constexpr double kLegendRow = 10;
constexpr std::size_t kExtremesNamed = 3;  // at each end, above the legend limit
constexpr std::size_t kBandLimit = 4;      // the most curves whose bands stay apart
constexpr double kPadding = 0.04;  // of a value axis's range, beyond its extreme values

constexpr double kBarLine = 0.8;      // Ct marks and the zero line
constexpr double kSeriesLine = 1.0;   // a coloured curve
constexpr double kCrowdLine = 0.35;   // a grey curve above the legend limit
constexpr double kPooledLine = 1.6;
constexpr double kMeanLine = 0.8;

// The dash patterns that, with the colours, tell up to 12 curves apart.
const std::vector<std::vector<double>> kDashes = {{}, {4, 1.5}};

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

std::string WithSize(const std::string& statistic, int32_t n, const std::string& noun) {
  return statistic + ", n = " + std::to_string(n) + " " + noun;
}

// "1 population" or "7 populations".
std::string Populations(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " population" : " populations");
}

// Round ticks around the values from low to high, with room beyond them
// (kPadding of the range at each end) so that no mark sits on an axis line;
// with `fromZero`, none beyond a bound of zero, where bars or curves start.
Ticks PaddedTicks(double low, double high, bool fromZero) {
  const double room = kPadding * (high - low);
  return NiceTicks(fromZero && low == 0 ? low : low - room, fromZero && high == 0 ? high : high + room,
                   5);
}

// A frame over the page's plot area for population numbers 1 .. count.
PanelFrame PopulationFrame(std::string name, std::size_t page, double pageWidth, double top,
                           double height, int32_t count, const Ticks& ticks) {
  return {std::move(name),       page, kLeft, top, pageWidth - kLeft - kRight, height, 0.5,
          count + 0.5, ticks.values.front(), ticks.values.back()};
}

// Whether population p holds at least n genes: its Pb, and every value that
// compares the populations' richness at n, is undefined otherwise.
bool ReachesRarefactionSize(const Results& results, int32_t p) {
  return results.N[p] >= results.RarefactionSize;
}

// The populations holding fewer than n genes, as the notes name them: up
// to three names, then how many more.
struct SmallSamples {
  std::size_t count = 0;
  std::string names;
};

SmallSamples SmallerThanN(const Results& results) {
  SmallSamples small;
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    if (ReachesRarefactionSize(results, p)) continue;
    if (++small.count <= 3) {
      small.names += (small.count > 1 ? ", " : "") + results.PopulationNames[p];
    }
  }
  if (small.count > 3) small.names += " and " + std::to_string(small.count - 3) + " more";
  return small;
}

// The notes under a page, wrapped to its width by a generous estimate of
// the characters' widths (0.55 em each), so that the page's height is known
// before anything is drawn.
std::vector<std::string> WrappedNotes(const std::vector<std::string>& notes, double pageWidth) {
  const auto perLine = static_cast<std::size_t>((pageWidth - 2 * kMargin) / (0.55 * kNoteSize));
  auto characters = [](const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  std::vector<std::string> lines;
  for (const std::string& note : notes) {
    std::istringstream words(note);
    std::string word, line;
    while (words >> word) {
      if (!line.empty() && characters(line) + 1 + characters(word) > perLine) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

double NotesHeight(const std::vector<std::string>& lines) {
  return kNoteRow * static_cast<double>(lines.size());
}

void DrawNotes(Canvas& canvas, double top, const std::vector<std::string>& lines) {
  canvas.SetColour(kBlack);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    canvas.Text({kMargin, top + kNoteRow * static_cast<double>(i + 1) - 2}, lines[i], kNoteSize, 0, 0);
  }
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
// names, upright, as many as fit side by side (every k-th one otherwise),
// each shortened in the middle when longer than kLongestName.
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
  bool shortened = false;
  for (int32_t p = every; p <= count; p += every) {
    const double x = frame.X(p);
    canvas.StrokeLine({x, bottom}, {x, bottom + kTickLength});
    const std::string& whole = results.PopulationNames[p];
    const std::string name = canvas.Shortened(whole, kTickSize, kLongestName);
    shortened = shortened || name != whole;
    longest = std::max(longest, canvas.TextWidth(name, kTickSize));
    canvas.Text({x, bottom + kTickLength + 1.5}, name, kTickSize, 1, 0.5, true, false,
                name != whole ? std::string_view(whole) : std::string_view());
  }
  std::string axisTitle = "Population (input order";
  if (every > 1) axisTitle += ", 1 name in " + std::to_string(every);
  if (shortened) axisTitle += "; long names shortened in the middle";
  const double titleLine = bottom + kTickLength + 1.5 + longest + 4;
  canvas.Text({frame.left + frame.width / 2, titleLine}, axisTitle + ")", kTickSize, 0.5, 1);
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
// the total marked across the bar; one shared zero line. With `undefined`
// (why the values are not numbers) the panel holds that reason instead.
PanelFrame DrawContributionPanel(Canvas& canvas, std::size_t page, double top,
                                 const Results& results, const Rtens3& within,
                                 const Rtens3& differentiation, const Rtens3& total,
                                 const std::string (&names)[3], const std::string& title,
                                 const std::string& axisTitle, const std::string& undefined) {
  const int32_t count = results.NbPop;
  const std::string panelName = names[0] + " " + names[1] + " " + names[2];
  if (!undefined.empty()) {
    const PanelFrame frame = PopulationFrame(panelName, page, canvas.Width(), top,
                                             kBarPanelHeight, count, NiceTicks(0, 1, 1));
    canvas.SetColour(kBlack);
    canvas.Text({kMargin, frame.top - 5}, title, kTitleSize, 0, 0, false, true);
    canvas.Text({frame.left + frame.width / 2, frame.top + frame.height / 2}, undefined, kTickSize,
                0.5, 0.5);
    return frame;
  }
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
  const Ticks ticks = PaddedTicks(low, high, true);
  const PanelFrame frame =
      PopulationFrame(panelName, page, canvas.Width(), top, kBarPanelHeight, count, ticks);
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

  double right = canvas.Width() - kRight;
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

// A population's value on a value panel, with the interval drawn around it
// where there is one.
struct Interval {
  double low, high;
};
struct Mark {
  double value;
  std::optional<Interval> interval;
};
// Index p from 1; empty where the value is undefined: nothing is drawn.
using Marks = std::vector<std::optional<Mark>>;

// One value per population as a square mark with its interval as a bar,
// and the mean, where defined, as a dashed line.
PanelFrame DrawValuePanel(Canvas& canvas, std::size_t page, double top, const Results& results,
                          const Marks& marks, std::optional<double> mean, const std::string& name,
                          const std::string& meanName, const std::string& title,
                          const std::string& axisTitle, Colour colour) {
  const int32_t count = results.NbPop;
  double low = mean.value_or(HUGE_VAL), high = mean.value_or(-HUGE_VAL);
  for (int32_t p = 1; p <= count; ++p) {
    if (!marks[p]) continue;
    const Interval reach = marks[p]->interval.value_or(Interval{marks[p]->value, marks[p]->value});
    low = std::min({low, marks[p]->value, reach.low});
    high = std::max({high, marks[p]->value, reach.high});
  }
  if (low > high) low = high = 0;  // no value at all
  const Ticks ticks = PaddedTicks(low, high, false);
  const PanelFrame frame =
      PopulationFrame(name, page, canvas.Width(), top, kBarPanelHeight, count, ticks);
  DrawYAxis(canvas, frame, ticks, title, axisTitle);

  const double mark = std::clamp(0.6 * frame.width / count, 0.6, 3.0);
  canvas.SetColour(colour);
  canvas.SetLine(std::min(0.6, mark / 2));
  for (int32_t p = 1; p <= count; ++p) {
    if (marks[p] && marks[p]->interval && marks[p]->interval->high > marks[p]->interval->low) {
      canvas.StrokeLine({frame.X(p), frame.Y(marks[p]->interval->low)},
                        {frame.X(p), frame.Y(marks[p]->interval->high)});
    }
  }
  for (int32_t p = 1; p <= count; ++p) {
    if (!marks[p]) continue;
    canvas.FillRectangle(frame.X(p) - mark / 2, frame.Y(marks[p]->value) - mark / 2, mark, mark);
  }
  if (mean) {
    canvas.SetColour(kVermillion);
    canvas.SetLine(kMeanLine, {3, 2});
    canvas.StrokeLine({frame.left, frame.Y(*mean)}, {frame.left + frame.width, frame.Y(*mean)});
    LegendEntry(canvas, canvas.Width() - kRight, top - 5,
                "mean " + meanName + " = " + WithMinusSign(ShortNumber(*mean)),
                [&](double x, double y) {
                  canvas.SetColour(kVermillion);
                  canvas.StrokeLine({x - 5, y}, {x + 5, y});
                });
  }
  return frame;
}

// The percentile interval of a statistic of population p from the
// bootstrap, where both its ends are numbers.
std::optional<Interval> BootstrapBounds(const BootstrapSummary& bootstrap, std::string_view statistic,
                                        int32_t p) {
  const auto found = std::find_if(kPopulationStatistics.begin(), kPopulationStatistics.end(),
                                  [&](const PopulationStatistic& s) { return s.name == statistic; });
  const BootstrapInterval& interval =
      bootstrap.populations.at(static_cast<std::size_t>(p - 1))
          .at(static_cast<std::size_t>(found - kPopulationStatistics.begin()));
  if (!std::isfinite(interval.lo) || !std::isfinite(interval.hi)) return std::nullopt;
  return Interval{interval.lo, interval.hi};
}

std::optional<Interval> AroundByError(double value, double error) {
  if (!(error > 0) || !std::isfinite(error)) return std::nullopt;
  return Interval{value - error, value + error};
}

// The standard error of population p's Pb at n from the curves, where they
// hold one.
std::optional<double> CurveErrorAtN(const CurvePlotInput* curves, const Results& results, int32_t p) {
  const auto n = static_cast<std::size_t>(results.RarefactionSize);
  if (curves == nullptr || static_cast<std::size_t>(p) >= curves->Populations.size()) return std::nullopt;
  const CurveValues& errors = curves->Populations[static_cast<std::size_t>(p)].StandardErrors;
  return n < errors.size() ? errors[n] : std::nullopt;
}

Marks HkMarks(const Results& results, const BootstrapSummary* bootstrap) {
  Marks marks(static_cast<std::size_t>(results.NbPop) + 1);
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    if (!std::isfinite(results.Hk[p])) continue;
    marks[p] = Mark{results.Hk[p], bootstrap != nullptr
                                       ? BootstrapBounds(*bootstrap, "Hk", p)
                                       : AroundByError(results.Hk[p], std::sqrt(results.VarHk[p]))};
  }
  return marks;
}

Marks PbMarks(const Results& results, const CurvePlotInput* curves, const BootstrapSummary* bootstrap) {
  Marks marks(static_cast<std::size_t>(results.NbPop) + 1);
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    if (!ReachesRarefactionSize(results, p) || !std::isfinite(results.Pb[p])) continue;
    const std::optional<double> error = CurveErrorAtN(curves, results, p);
    marks[p] = Mark{results.Pb[p], bootstrap != nullptr ? BootstrapBounds(*bootstrap, "Pb", p)
                                   : error              ? AroundByError(results.Pb[p], *error)
                                                        : std::nullopt};
  }
  return marks;
}

// What the diversity page leaves out and what its bars are.
std::vector<std::string> DiversityNotes(const Results& results, const CurvePlotInput* curves,
                                        const BootstrapSummary* bootstrap, const FigureOptions& options) {
  std::vector<std::string> notes;
  if (bootstrap != nullptr) {
    notes.push_back("Bars: the " + ShortNumber(100 * bootstrap->options.level) +
                    " % bootstrap percentile intervals of Hk and Pb (" +
                    std::to_string(bootstrap->options.replicates - bootstrap->failed) +
                    " replicates).");
  } else {
    bool pbErrors = false;
    for (int32_t p = 1; p <= results.NbPop; ++p) pbErrors = pbErrors || CurveErrorAtN(curves, results, p);
    notes.push_back(std::string("Bars: Hk \xC2\xB1 1 standard error (the square root of VarHk)") +
                    (pbErrors ? "; Pb \xC2\xB1 1 standard error." : "; Pb has none without the curves or a bootstrap."));
  }
  const SmallSamples small = SmallerThanN(results);
  if (small.count > 0) {
    notes.push_back("Pb and its mean RS are undefined for " + Populations(small.count) +
                    " holding fewer than n = " + std::to_string(results.RarefactionSize) + " " +
                    options.sampleNoun + " (" + small.names + "): not drawn.");
  }
  return notes;
}

std::vector<std::string> ContributionNotes(const Results& results, const FigureOptions& options) {
  const SmallSamples small = SmallerThanN(results);
  if (small.count == 0) return {};
  return {"Contributions to richness compare every population's Pb at n = " +
          std::to_string(results.RarefactionSize) + " " + options.sampleNoun +
          ", undefined for " + Populations(small.count) + " (" + small.names + "): not drawn."};
}

// The line style of coloured curve i (from 0).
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

bool HasErrors(const CurveSeries& series) {
  return std::any_of(series.StandardErrors.begin(), series.StandardErrors.end(),
                     [](const CurveValue& error) { return error.has_value(); });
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

// Which curves are coloured and named, and what the page says about them.
struct CurveChoice {
  std::vector<std::size_t> coloured;  // population numbers, in the order of their styles
  bool othersGrey = false;
  bool bands = false;
  std::vector<std::string> notes;
};

// Up to the legend limit every curve is coloured; above it, or when the
// user names populations, the named ones are, and by default the three
// highest and the three lowest at the largest g that every curve reaches
// (comparing curves at their own ends would favour the short ones).
CurveChoice ChooseCurves(const CurvePlotInput& curves, const FigureOptions& options) {
  const std::size_t populations = curves.Populations.size() - 1;
  CurveChoice choice;
  std::size_t common = static_cast<std::size_t>(curves.LargestSize), shortOnes = 0;
  for (std::size_t p = 1; p <= populations; ++p) {
    if (const auto end = LastValue(curves.Populations[p].Values)) {
      common = std::min(common, end->first);
      shortOnes += end->first < static_cast<std::size_t>(curves.RarefactionSize) ? 1 : 0;
    }
  }
  if (!options.labelled.empty()) {
    for (const std::string& name : options.labelled) {
      std::size_t p = 1;
      while (p <= populations && curves.Populations[p].Name != name) ++p;
      if (p > populations) throw EFigure("no population is named " + ShownName(name));
      choice.coloured.push_back(p);
    }
    choice.othersGrey = true;
    choice.notes.push_back("Coloured and named: the " + Populations(choice.coloured.size()) +
                           " asked for; the others are grey.");
  } else if (populations <= options.legendLimit) {
    for (std::size_t p = 1; p <= populations; ++p) choice.coloured.push_back(p);
  } else {
    std::vector<std::pair<double, std::size_t>> atCommon;
    for (std::size_t p = 1; p <= populations; ++p) {
      const CurveValues& values = curves.Populations[p].Values;
      if (common < values.size() && values[common]) atCommon.push_back({*values[common], p});
    }
    std::sort(atCommon.begin(), atCommon.end(), std::greater<>());
    for (std::size_t i = 0; i < atCommon.size(); ++i) {
      if (i < kExtremesNamed || i + kExtremesNamed >= atCommon.size()) {
        choice.coloured.push_back(atCommon[i].second);
      }
    }
    choice.othersGrey = true;
    choice.notes.push_back("Coloured and named: the " + std::to_string(kExtremesNamed) +
                           " highest and the " + std::to_string(kExtremesNamed) +
                           " lowest curves at g = " + std::to_string(common) +
                           ", the largest subsample that every population reaches; the other " +
                           std::to_string(populations - choice.coloured.size()) + " are grey.");
  }
  const bool errors = std::any_of(choice.coloured.begin(), choice.coloured.end(),
                                  [&](std::size_t p) { return HasErrors(curves.Populations[p]); });
  if (options.errorBands && errors) {
    choice.bands = choice.coloured.size() <= kBandLimit;
    choice.notes.push_back(choice.bands ? "Shaded: \xC2\xB1 1 standard error of each coloured curve."
                                        : "No \xC2\xB1 1 standard error bands: more than " +
                                              std::to_string(kBandLimit) +
                                              " of them would hide each other.");
  }
  if (shortOnes > 0) {
    choice.notes.push_back(std::to_string(shortOnes) + (shortOnes == 1 ? " curve ends" : " curves end") +
                           " before n = " + std::to_string(curves.RarefactionSize) +
                           ", each at its population's sample size.");
  }
  return choice;
}

}  // namespace

std::vector<std::size_t> BandedCurves(const CurvePlotInput& curves, const FigureOptions& options) {
  if (curves.Populations.empty()) return {};
  for (const std::string& name : options.labelled) {
    if (std::none_of(curves.Populations.begin() + 1, curves.Populations.end(),
                     [&](const CurveSeries& series) { return series.Name == name; })) {
      return {};
    }
  }
  const CurveChoice choice = ChooseCurves(curves, options);
  return choice.bands ? choice.coloured : std::vector<std::size_t>{};
}

namespace {

// Names at the ends of the coloured curves, in their colours, moved apart
// vertically so that none overlaps the next and all stay beside the panel.
void DrawEndLabels(Canvas& canvas, const PanelFrame& frame, const CurvePlotInput& curves,
                   const std::vector<std::size_t>& named) {
  struct Label {
    double x, y;
    std::size_t style;
  };
  std::vector<Label> labels;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (const auto end = LastValue(curves.Populations[named[i]].Values)) {
      labels.push_back({frame.X(static_cast<double>(end->first)) + 2, frame.Y(end->second), i});
    }
  }
  std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.y < b.y; });
  for (std::size_t i = 1; i < labels.size(); ++i) {
    labels[i].y = std::max(labels[i].y, labels[i - 1].y + kTickSize);
  }
  const double bottom = frame.top + frame.height;
  for (std::size_t i = labels.size(); i-- > 0;) {
    const double limit = i + 1 == labels.size() ? bottom : labels[i + 1].y - kTickSize;
    labels[i].y = std::min(labels[i].y, limit);
  }
  for (const Label& label : labels) {
    UseSeriesStyle(canvas, label.style);
    const std::string& whole = curves.Populations[named[label.style]].Name;
    const std::string name = canvas.Shortened(whole, kTickSize, canvas.Width() - label.x - 1);
    canvas.Text({label.x, label.y}, name, kTickSize, 0, 0.5, false, false,
                name != whole ? std::string_view(whole) : std::string_view());
  }
}

// The legend under the curves: the pooled sample, and the grey curves when
// there are any, side by side.
void DrawLegend(Canvas& canvas, double top, const CurveChoice& choice) {
  const double y = top + kLegendRow / 2;
  canvas.SetColour(kBlack);
  canvas.SetLine(kPooledLine);
  canvas.StrokeLine({kMargin, y}, {kMargin + 14, y});
  canvas.Text({kMargin + 17, y}, "pooled sample (RT)", kTickSize, 0, 0.5);
  if (!choice.othersGrey) return;
  const double x = canvas.Width() / 2;
  canvas.SetColour(kGrey);
  canvas.SetLine(kSeriesLine);
  canvas.StrokeLine({x, y}, {x + 14, y});
  canvas.SetColour(kBlack);
  canvas.Text({x + 17, y}, "other populations", kTickSize, 0, 0.5);
}

double CurvesPageHeight(const std::vector<std::string>& notes) {
  return kMargin + kTitleBand + kCurvePanelHeight + 2 * (kTickSize + 4) + kLegendRow +
         NotesHeight(notes) + kMargin;
}

PanelFrame DrawCurvesPage(Canvas& canvas, std::size_t page, double pageTop,
                          const CurvePlotInput& curves, const CurveChoice& choice,
                          const std::vector<std::string>& notes, const FigureOptions& options) {
  const std::size_t populations = curves.Populations.size() - 1;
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
  for (std::size_t p = 1; p <= populations; ++p) {
    const bool banded = choice.bands && std::find(choice.coloured.begin(), choice.coloured.end(), p) !=
                                            choice.coloured.end();
    widen(curves.Populations[p], banded);
  }
  widen(curves.Pooled, false);
  const Ticks yTicks = PaddedTicks(std::min(0.0, low), high, true);
  const Ticks xTicks = NiceTicks(0, std::max(curves.LargestSize, 1), 5);
  const double top = pageTop + kMargin + kTitleBand;
  // Room right of the panel for the names at the curves' ends.
  double labelRoom = 0;
  for (std::size_t p : choice.coloured) {
    labelRoom = std::max(labelRoom, canvas.TextWidth(curves.Populations[p].Name, kTickSize) + 4);
  }
  labelRoom = std::clamp(labelRoom, kRight, std::max(kLabelRoom, 0.25 * canvas.Width()));
  const PanelFrame frame{"Pb(g)",
                         page,
                         kLeft,
                         top,
                         canvas.Width() - kLeft - labelRoom,
                         kCurvePanelHeight,
                         xTicks.values.front(),
                         xTicks.values.back(),
                         yTicks.values.front(),
                         yTicks.values.back()};
  DrawYAxis(canvas, frame, yTicks, "Rarefaction curves",
            "Expected number of " + options.alleleNoun + " Pb(g)");
  const double bottom = frame.top + frame.height;
  canvas.SetColour(kBlack);
  canvas.SetLine(0.5);
  canvas.StrokeLine({frame.left, bottom}, {frame.left + frame.width, bottom});
  for (double value : xTicks.values) {
    canvas.StrokeLine({frame.X(value), bottom}, {frame.X(value), bottom + kTickLength});
    canvas.Text({frame.X(value), bottom + kTickLength + 1.5}, TickText(value, xTicks.decimals),
                kTickSize, 0.5, 1);
  }
  const bool beyondN = curves.LargestSize > curves.RarefactionSize;
  canvas.Text({frame.left + frame.width / 2, bottom + 2 * (kTickSize + 4) - 3},
              "Subsample size g (" + options.sampleNoun + "), " + (beyondN ? "n = " : "up to n = ") +
                  std::to_string(curves.RarefactionSize) + (beyondN ? " dashed" : ""),
              kTickSize, 0.5, 0);
  if (beyondN) {
    // n, where the report's values are read, as a dashed line across the panel.
    const double x = frame.X(curves.RarefactionSize);
    canvas.SetColour(kGrey);
    canvas.SetLine(0.5, {2, 2});
    canvas.StrokeLine({x, frame.top}, {x, bottom});
    canvas.SetColour(kBlack);
    canvas.Text({x + 1.5, frame.top}, "n", kTickSize, 0, 0);
  }

  if (choice.bands) {
    for (std::size_t i = 0; i < choice.coloured.size(); ++i) {
      canvas.SetColour(kSeriesColours[i % std::size(kSeriesColours)], 0.15);
      DrawBand(canvas, frame, curves.Populations[choice.coloured[i]]);
    }
  }
  if (choice.othersGrey) {
    canvas.SetColour(kGrey, 0.6);
    canvas.SetLine(kCrowdLine);
    for (std::size_t p = 1; p <= populations; ++p) {
      if (std::find(choice.coloured.begin(), choice.coloured.end(), p) == choice.coloured.end()) {
        DrawCurve(canvas, frame, curves.Populations[p].Values);
      }
    }
  }
  for (std::size_t i = 0; i < choice.coloured.size(); ++i) {
    UseSeriesStyle(canvas, i);
    DrawCurve(canvas, frame, curves.Populations[choice.coloured[i]].Values);
  }
  canvas.SetColour(kBlack);
  canvas.SetLine(kPooledLine);
  DrawCurve(canvas, frame, curves.Pooled.Values);
  DrawEndLabels(canvas, frame, curves, choice.coloured);
  const double legendTop = bottom + 2 * (kTickSize + 4);
  DrawLegend(canvas, legendTop, choice);
  DrawNotes(canvas, legendTop + kLegendRow, notes);
  return frame;
}

double BarPageHeight(const Results& results, const std::vector<std::string>& notes) {
  return kMargin + 2 * (kTitleBand + kBarPanelHeight) + kPanelGap + PopulationAxisHeight(results) +
         NotesHeight(notes);
}

std::vector<PanelFrame> DrawContributionsPage(Canvas& canvas, std::size_t page, double pageTop,
                                              const Results& results,
                                              const std::vector<std::string>& notes,
                                              const FigureOptions& options) {
  const double first = pageTop + kMargin + kTitleBand;
  const double second = first + kBarPanelHeight + kPanelGap + kTitleBand;
  static const std::string diversity[3] = {"Cs", "Cd", "Ct"};
  static const std::string richness[3] = {"Crs", "Crd", "Crt"};
  const std::string undefined =
      SmallerThanN(results).count > 0 ? "undefined: some samples are smaller than n" : "";
  std::vector<PanelFrame> frames = {
      DrawContributionPanel(canvas, page, first, results, results.Cs, results.Cd, results.Ct,
                            diversity, "Contribution to diversity", "Ct", ""),
      DrawContributionPanel(canvas, page, second, results, results.Crs, results.Crd, results.Crt,
                            richness, "Contribution to richness",
                            WithSize("Crt", results.RarefactionSize, options.sampleNoun), undefined)};
  DrawPopulationAxis(canvas, frames[1], results);
  DrawNotes(canvas, pageTop + BarPageHeight(results, {}) - kMargin, notes);
  return frames;
}

std::vector<PanelFrame> DrawDiversityPage(Canvas& canvas, std::size_t page, double pageTop,
                                          const Results& results, const CurvePlotInput* curves,
                                          const BootstrapSummary* bootstrap,
                                          const std::vector<std::string>& notes,
                                          const FigureOptions& options) {
  const double first = pageTop + kMargin + kTitleBand;
  const double second = first + kBarPanelHeight + kPanelGap + kTitleBand;
  const bool allReachN = SmallerThanN(results).count == 0;
  std::vector<PanelFrame> frames = {
      DrawValuePanel(canvas, page, first, results, HkMarks(results, bootstrap), results.hS, "Hk",
                     "hS", "Gene diversity", "Hk", kBlue),
      DrawValuePanel(canvas, page, second, results, PbMarks(results, curves, bootstrap),
                     allReachN ? std::optional(results.RS) : std::nullopt, "Pb", "RS",
                     "Rarefied richness", WithSize("Pb", results.RarefactionSize, options.sampleNoun),
                     kBluishGreen)};
  DrawPopulationAxis(canvas, frames[1], results);
  DrawNotes(canvas, pageTop + BarPageHeight(results, {}) - kMargin, notes);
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
                       const CurvePlotInput* curves, const FigureOptions& options,
                       const BootstrapSummary* bootstrap) {
  if (kind == FigureKind::Curves && curves == nullptr) {
    throw EFigure("the curves figure needs the rarefaction curves");
  }
  if (!(options.widthMillimetres >= 40 && options.widthMillimetres <= 500)) {
    throw EFigure("the width of a figure is 40 to 500 mm, not " + ShortNumber(options.widthMillimetres));
  }
  std::vector<FigureKind> pages;
  if (kind == FigureKind::All) {
    if (curves != nullptr) pages.push_back(FigureKind::Curves);
    pages.push_back(FigureKind::Contributions);
    pages.push_back(FigureKind::Diversity);
  } else {
    pages.push_back(kind);
  }
  const double width = options.widthMillimetres * kPointsPerMillimetre;
  const std::optional<CurveChoice> choice =
      curves != nullptr && pages[0] == FigureKind::Curves ? std::optional(ChooseCurves(*curves, options))
                                                          : std::nullopt;
  FigureLayout layout;
  layout.width = width;
  std::vector<std::vector<std::string>> notes;
  for (FigureKind page : pages) {
    switch (page) {
      case FigureKind::Curves:
        notes.push_back(WrappedNotes(choice->notes, width));
        layout.pageHeights.push_back(CurvesPageHeight(notes.back()));
        break;
      case FigureKind::Contributions:
        notes.push_back(WrappedNotes(ContributionNotes(results, options), width));
        layout.pageHeights.push_back(BarPageHeight(results, notes.back()));
        break;
      default:
        notes.push_back(WrappedNotes(DiversityNotes(results, curves, bootstrap, options), width));
        layout.pageHeights.push_back(BarPageHeight(results, notes.back()));
        break;
    }
  }
  Canvas canvas(format, width, layout.pageHeights);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const double top = canvas.BeginPage(page);
    std::vector<PanelFrame> frames;
    switch (pages[page]) {
      case FigureKind::Curves:
        frames = {DrawCurvesPage(canvas, page, top, *curves, *choice, notes[page], options)};
        break;
      case FigureKind::Contributions:
        frames = DrawContributionsPage(canvas, page, top, results, notes[page], options);
        break;
      default:
        frames = DrawDiversityPage(canvas, page, top, results, curves, bootstrap, notes[page], options);
        break;
    }
    layout.panels.insert(layout.panels.end(), frames.begin(), frames.end());
  }
  std::string bytes = canvas.Finish();
  return {std::move(layout), std::move(bytes)};
}

}  // namespace vantrel
