// The figures: read back from the files they write. The SVG is parsed as
// XML and every bar, mark and curve point is found at the place its value
// gives (within one pixel at 300 dots per inch); the PNG has the stated
// size; the PDF has its pages and embeds its font; bad requests fail with
// their own type and message. Also vantrel-batch --plot from end to end.
#include <cairo.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>

#include "TestSupport.h"
#include "analysis/ComputeProducts.h"
#include "analysis/Statistics.h"
#include "base/Errors.h"
#include "figures/Canvas.h"
#include "figures/FigureOutput.h"
#include "figures/Figures.h"
#include "figures/Palette.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Draws the figures into the file at path, in the format its name gives.
FigureLayout WriteFigure(const std::string& path, FigureKind kind, const Results& results,
                         const CurvePlotInput* curves, const FigureOptions& options = {},
                         const BootstrapSummary* bootstrap = nullptr) {
  DrawnFigure figure = DrawFigure(FormatOfPath(path), kind, results, curves, options, bootstrap);
  testing::WriteFile(path, figure.bytes);
  return figure.layout;
}

constexpr double kPixel = 72 / kPngDotsPerInch;  // one PNG pixel, in points

// One drawn shape of an SVG as cairo writes it: its style and the points
// of its path (M, L and C coordinates, in order).
struct Shape {
  std::map<std::string, std::string> style;
  std::vector<Point> points;
  double Left() const { return Extreme([](Point p) { return p.x; }, std::less<>()); }
  double Right() const { return Extreme([](Point p) { return p.x; }, std::greater<>()); }
  double Top() const { return Extreme([](Point p) { return p.y; }, std::less<>()); }
  double Bottom() const { return Extreme([](Point p) { return p.y; }, std::greater<>()); }
  template <typename Get, typename Better>
  double Extreme(Get get, Better better) const {
    double best = get(points.at(0));
    for (Point p : points) best = better(get(p), best) ? get(p) : best;
    return best;
  }
  // The fill or stroke colour, when it is this palette colour.
  bool Is(const char* property, Colour colour) const {
    const auto found = style.find(property);
    double red, green, blue;
    if (found == style.end() ||
        std::sscanf(found->second.c_str(), "rgb(%lf%%,%lf%%,%lf%%)", &red, &green, &blue) != 3) {
      return false;
    }
    return std::fabs(red / 100 - colour.red) < 0.006 && std::fabs(green / 100 - colour.green) < 0.006 &&
           std::fabs(blue / 100 - colour.blue) < 0.006;
  }
  std::string Style(const std::string& key) const {
    const auto found = style.find(key);
    return found == style.end() ? "" : found->second;
  }
  double StrokeWidth() const { return style.count("stroke-width") ? std::stod(style.at("stroke-width")) : 0; }
  bool Within(const PanelFrame& frame) const {
    return Left() >= frame.left - 2 && Right() <= frame.left + frame.width + 2 &&
           Top() >= frame.top - 2 && Bottom() <= frame.top + frame.height + 2;
  }
};

struct XmlFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

void CollectShapes(xmlNode* node, std::vector<Shape>& shapes) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(node->name);
    if (name == "defs") continue;  // definitions, not drawn themselves
    if (name == "path") {
      Shape shape;
      xmlChar* style = xmlGetProp(node, BAD_CAST "style");
      xmlChar* path = xmlGetProp(node, BAD_CAST "d");
      std::istringstream styleText(reinterpret_cast<const char*>(style));
      std::string entry;
      while (std::getline(styleText, entry, ';')) {
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) continue;
        const std::size_t start = entry.find_first_not_of(' ');
        shape.style[entry.substr(start, colon - start)] = entry.substr(colon + 1);
      }
      std::istringstream pathText(reinterpret_cast<const char*>(path));
      std::string token;
      while (pathText >> token) {
        if (token == "Z") continue;
        const int pairs = token == "C" ? 3 : 1;
        for (int i = 0; i < pairs; ++i) {
          Point point;
          pathText >> point.x >> point.y;
          shape.points.push_back(point);
        }
      }
      xmlFree(style);
      xmlFree(path);
      shapes.push_back(shape);
    }
    CollectShapes(node->children, shapes);
  }
}

std::unique_ptr<xmlDoc, XmlFree> ParseSvg(const std::string& path) {
  std::unique_ptr<xmlDoc, XmlFree> document(
      xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  EXPECT_NE(nullptr, document) << path << " is not well-formed XML";
  return document;
}

// Every shape drawn in an SVG file, in drawing order; fails the test when
// the file is not well-formed XML.
std::vector<Shape> ReadSvg(const std::string& path) {
  const auto document = ParseSvg(path);
  std::vector<Shape> shapes;
  if (document) CollectShapes(xmlDocGetRootElement(document.get()), shapes);
  return shapes;
}

// One <text> element of an SVG: what it shows, its <title>, where its
// anchor lies (x, y, or the translation of upright text), its anchor and
// the font family of its group.
struct SvgText {
  std::string text, title, anchor, fontFamily;
  double x = 0, y = 0;
  bool upright = false;
};

std::string Property(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string result = value == nullptr ? "" : reinterpret_cast<const char*>(value);
  xmlFree(value);
  return result;
}

void CollectTexts(xmlNode* node, const std::string& fontFamily, std::vector<SvgText>& texts) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(node->name);
    const std::string family = Property(node, "font-family").empty() ? fontFamily : Property(node, "font-family");
    if (name != "text") {
      CollectTexts(node->children, family, texts);
      continue;
    }
    SvgText text;
    text.fontFamily = family;
    text.anchor = Property(node, "text-anchor");
    const std::string transform = Property(node, "transform");
    text.upright = !transform.empty();
    if (text.upright) {
      std::sscanf(transform.c_str(), "translate(%lf,%lf)", &text.x, &text.y);
    } else {
      text.x = std::stod(Property(node, "x"));
      text.y = std::stod(Property(node, "y"));
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      xmlChar* content = xmlNodeGetContent(child);
      (child->type == XML_ELEMENT_NODE ? text.title : text.text) += reinterpret_cast<const char*>(content);
      xmlFree(content);
    }
    texts.push_back(text);
  }
}

std::vector<SvgText> ReadSvgTexts(const std::string& path) {
  const auto document = ParseSvg(path);
  std::vector<SvgText> texts;
  if (document) CollectTexts(xmlDocGetRootElement(document.get()), "", texts);
  return texts;
}

// The texts of an SVG that show exactly `text`.
std::vector<SvgText> TextsShowing(const std::vector<SvgText>& texts, const std::string& text) {
  std::vector<SvgText> found;
  std::copy_if(texts.begin(), texts.end(), std::back_inserter(found),
               [&](const SvgText& t) { return t.text == text; });
  return found;
}

// Whether the texts of the SVG, in order and joined by spaces (a note
// wrapped over lines reads whole again), hold `part`.
bool AnyTextHolds(const std::vector<SvgText>& texts, const std::string& part) {
  std::string joined;
  for (const SvgText& text : texts) joined += text.text + " ";
  return joined.find(part) != std::string::npos;
}

// The names at the curves' ends showing `name`: texts anchored at their
// start, unlike the tick labels.
std::vector<SvgText> EndLabels(const std::vector<SvgText>& texts, const std::string& name) {
  std::vector<SvgText> found = TextsShowing(texts, name);
  std::erase_if(found, [](const SvgText& t) { return !t.anchor.empty(); });
  return found;
}

// The shapes of a panel filled (or stroked) with a colour, in drawing order.
std::vector<Shape> Filled(const std::vector<Shape>& shapes, const PanelFrame& frame, Colour colour) {
  std::vector<Shape> found;
  for (const Shape& shape : shapes) {
    if (shape.Is("fill", colour) && shape.Within(frame)) found.push_back(shape);
  }
  return found;
}

std::vector<Shape> Stroked(const std::vector<Shape>& shapes, const PanelFrame& frame, Colour colour,
                           double width) {
  std::vector<Shape> found;
  for (const Shape& shape : shapes) {
    if (shape.Is("stroke", colour) && shape.StrokeWidth() == width && shape.Within(frame)) {
      found.push_back(shape);
    }
  }
  return found;
}

const PanelFrame& Panel(const FigureLayout& layout, const std::string& name) {
  for (const PanelFrame& frame : layout.panels) {
    if (frame.name == name) return frame;
  }
  throw std::runtime_error("no panel " + name);
}

// A table of 12 populations with varied sample sizes and allele spectra,
// and a second-last population much larger than the rest.
InputTable TwelvePopulations() {
  InputTable table;
  table.NbAll = 7;
  table.NbPop = 12;
  table.RarefactionSize = 6;
  table.Counts = Rtens4(8, 13);
  for (int32_t p = 1; p <= 12; ++p) {
    for (int32_t a = 1; a <= 7; ++a) {
      table.Counts[a][p] = static_cast<double>((p * 7 + a * a * 3) % (a + p % 4 + 2)) +
                           (p == 11 ? 20.0 : 0.0);
    }
  }
  return table;
}

// The same at n = 12, above the sample sizes of two populations (10 genes).
InputTable TwelveWithTwoBelowN() {
  InputTable table = TwelvePopulations();
  table.RarefactionSize = 12;
  return table;
}

// Results with hand-made contributions, of which exactly one is negative:
// the third population's Cs and Crs.
Results OneNegative() {
  Results results;
  results.NbPop = 4;
  results.RarefactionSize = 10;
  results.PopulationNames = {"", "north", "east", "south", "west"};
  results.Cs = {0, 0.010, 0.020, -0.015, 0.005};
  results.Cd = {0, 0.002, 0.004, 0.001, 0.003};
  results.Crs = results.Cs;
  results.Crd = results.Cd;
  results.Ct = results.Crt = {0, 0.012, 0.024, -0.014, 0.008};
  results.N = {0, 20, 20, 20, 20};
  results.Hk = {0, 0.5, 0.6, 0.7, 0.8};
  results.VarHk = {0, 0.001, 0, 0.002, 0.001};
  results.Pb = {0, 3, 4, 5, 6};
  results.hS = 0.65;
  results.RS = 4.5;
  return results;
}

// A stacked bar's value range: the within part from zero, the
// differentiation part on top of it when both have one sign, from zero
// otherwise.
std::pair<double, double> WithinRange(double within) { return {std::min(0.0, within), std::max(0.0, within)}; }
std::pair<double, double> DifferenceRange(double within, double difference) {
  const double base = (within >= 0) == (difference >= 0) ? within : 0;
  return {std::min(base, base + difference), std::max(base, base + difference)};
}

// Checks one panel of stacked bars against the values it shows.
void ExpectStackedBars(const std::vector<Shape>& shapes, const PanelFrame& frame,
                       const Results& results, const Rtens3& within, const Rtens3& difference,
                       const Rtens3& total) {
  const auto withinBars = Filled(shapes, frame, kBlue);
  const auto differenceBars = Filled(shapes, frame, kOrange);
  const auto marks = Stroked(shapes, frame, kBlack, 0.8);
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop), withinBars.size()) << frame.name;
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop), differenceBars.size()) << frame.name;
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop), marks.size()) << frame.name;
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    SCOPED_TRACE(frame.name + " population " + std::to_string(p));
    const Shape& bar = withinBars[p - 1];
    EXPECT_NEAR(frame.X(p), (bar.Left() + bar.Right()) / 2, kPixel);
    EXPECT_NEAR(frame.Y(WithinRange(within[p]).second), bar.Top(), kPixel);
    EXPECT_NEAR(frame.Y(WithinRange(within[p]).first), bar.Bottom(), kPixel);
    const Shape& upper = differenceBars[p - 1];
    const auto range = DifferenceRange(within[p], difference[p]);
    EXPECT_NEAR(frame.X(p), (upper.Left() + upper.Right()) / 2, kPixel);
    EXPECT_NEAR(frame.Y(range.second), upper.Top(), kPixel);
    EXPECT_NEAR(frame.Y(range.first), upper.Bottom(), kPixel);
    EXPECT_NEAR(frame.X(p), (marks[p - 1].Left() + marks[p - 1].Right()) / 2, kPixel);
    EXPECT_NEAR(frame.Y(total[p]), marks[p - 1].Top(), kPixel);
  }
}

// Checks one panel of square marks against the values it shows.
void ExpectMarks(const std::vector<Shape>& shapes, const PanelFrame& frame, const Results& results,
                 const Rtens3& values, Colour colour) {
  std::vector<Shape> marks;
  for (const Shape& shape : Filled(shapes, frame, colour)) {
    if (shape.style.count("stroke-width") == 0) marks.push_back(shape);
  }
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop), marks.size()) << frame.name;
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    SCOPED_TRACE(frame.name + " population " + std::to_string(p));
    EXPECT_NEAR(frame.X(p), (marks[p - 1].Left() + marks[p - 1].Right()) / 2, kPixel);
    EXPECT_NEAR(frame.Y(values[p]), (marks[p - 1].Top() + marks[p - 1].Bottom()) / 2, kPixel);
  }
}

TEST(Figures, EveryBarAndMarkLiesWhereItsValueGives) {
  TempDir dir;
  const Results results = RunAnalysis(TwelvePopulations());
  const FigureLayout layout =
      WriteFigure(dir.File("f.svg"), FigureKind::All, results, nullptr);
  const auto shapes = ReadSvg(dir.File("f.svg"));
  ASSERT_EQ(4u, layout.panels.size());
  ExpectStackedBars(shapes, Panel(layout, "Cs Cd Ct"), results, results.Cs, results.Cd, results.Ct);
  ExpectStackedBars(shapes, Panel(layout, "Crs Crd Crt"), results, results.Crs, results.Crd,
                    results.Crt);
  ExpectMarks(shapes, Panel(layout, "Hk"), results, results.Hk, kBlue);
  ExpectMarks(shapes, Panel(layout, "Pb"), results, results.Pb, kBluishGreen);
}

TEST(Figures, ANegativeContributionHangsBelowTheZeroLine) {
  TempDir dir;
  const Results results = OneNegative();
  const FigureLayout layout =
      WriteFigure(dir.File("f.svg"), FigureKind::Contributions, results, nullptr);
  const auto shapes = ReadSvg(dir.File("f.svg"));
  ASSERT_EQ(2u, layout.panels.size());
  for (const PanelFrame& frame : layout.panels) {
    SCOPED_TRACE(frame.name);
    // The drawn zero line: the one black line of width 0.5 across the panel.
    std::vector<Shape> zero;
    for (const Shape& line : Stroked(shapes, frame, kBlack, 0.5)) {
      const bool across = line.Right() - line.Left() >= frame.width - kPixel;
      const bool xAxis = std::fabs(line.Top() - (frame.top + frame.height)) < kPixel;
      if (across && !xAxis) zero.push_back(line);
    }
    ASSERT_EQ(1u, zero.size());
    const double zeroY = zero[0].Top();
    const auto bars = Filled(shapes, frame, kBlue);
    ASSERT_EQ(4u, bars.size());
    for (int32_t p = 1; p <= 4; ++p) {
      SCOPED_TRACE(p);
      if (p == 3) {
        EXPECT_NEAR(zeroY, bars[p - 1].Top(), kPixel);
        EXPECT_GT(bars[p - 1].Bottom(), zeroY + 10);
      } else {
        EXPECT_NEAR(zeroY, bars[p - 1].Bottom(), kPixel);
        EXPECT_LT(bars[p - 1].Top(), zeroY - 1);
      }
    }
    ExpectStackedBars(shapes, frame, results, results.Cs, results.Cd, results.Ct);
  }
}

// Rarefied richness of one sample computed apart from the program, as
// C(N - c, g) / C(N, g) summed through logarithms of factorials.
double Richness(const std::vector<int>& counts, int g) {
  const int total = std::accumulate(counts.begin(), counts.end(), 0);
  auto logChoose = [](int n, int k) { return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0); };
  double richness = 0;
  for (int c : counts) {
    richness += total - c < g ? 1.0 : 1.0 - std::exp(logChoose(total - c, g) - logChoose(total, g));
  }
  return richness;
}

// The curves of a table, each population's up to its own sample size and
// the pooled one up to n, with standard errors of a tenth of a gene.
CurvePlotInput CurvesOf(const InputTable& table, const Results& results) {
  CurvePlotInput curves;
  curves.LargestSize = table.RarefactionSize;
  curves.RarefactionSize = table.RarefactionSize;
  const std::size_t size = static_cast<std::size_t>(table.RarefactionSize) + 1;
  curves.Populations.resize(static_cast<std::size_t>(table.NbPop) + 1);
  std::vector<int> pooled(static_cast<std::size_t>(table.NbAll));
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    std::vector<int> counts;
    for (int32_t a = 1; a <= table.NbAll; ++a) {
      counts.push_back(static_cast<int>(table.Counts[a][p]));
      pooled[a - 1] += counts.back();
    }
    CurveSeries& series = curves.Populations[p];
    series.Name = results.PopulationNames[p];
    series.Values.resize(size);
    series.StandardErrors.resize(size);
    const int genes = std::accumulate(counts.begin(), counts.end(), 0);
    for (int g = 1; g < static_cast<int>(size) && g <= genes; ++g) {
      series.Values[g] = Richness(counts, g);
      series.StandardErrors[g] = 0.1;
    }
  }
  curves.Pooled.Values.resize(size);
  for (int g = 1; g < static_cast<int>(size); ++g) curves.Pooled.Values[g] = Richness(pooled, g);
  return curves;
}

TEST(Figures, EachCurveEndsAtItsLastValueAndTheFullOnesAtPb) {
  TempDir dir;
  const InputTable table = TwelveWithTwoBelowN();
  const Results results = RunAnalysis(table);
  const CurvePlotInput curves = CurvesOf(table, results);
  const FigureLayout layout = WriteFigure(dir.File("c.svg"), FigureKind::Curves, results, &curves);
  const auto shapes = ReadSvg(dir.File("c.svg"));
  const PanelFrame& frame = Panel(layout, "Pb(g)");
  std::vector<Shape> lines;
  for (const Shape& shape : shapes) {
    if (shape.Style("fill") == "none" && shape.StrokeWidth() == 1 && shape.Within(frame)) {
      lines.push_back(shape);
    }
  }
  ASSERT_EQ(12u, lines.size());
  int shortOnes = 0;
  for (int32_t p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    const Point last = lines[p - 1].points.back();
    if (results.N[p] >= 12) {
      EXPECT_NEAR(frame.X(12), last.x, kPixel);
      EXPECT_NEAR(frame.Y(results.Pb[p]), last.y, kPixel);
    } else {
      ++shortOnes;
      EXPECT_NEAR(frame.X(results.N[p]), last.x, kPixel);
      EXPECT_NEAR(frame.Y(*curves.Populations[p].Values[static_cast<std::size_t>(results.N[p])]),
                  last.y, kPixel);
    }
    EXPECT_NEAR(frame.X(1), lines[p - 1].points.front().x, kPixel);
  }
  EXPECT_EQ(2, shortOnes) << "populations smaller than n";
  const auto pooled = Stroked(shapes, frame, kBlack, 1.6);
  ASSERT_EQ(1u, pooled.size());
  EXPECT_NEAR(frame.Y(results.Pbt), pooled[0].points.back().y, kPixel);
  // Every curve is named at its end, in its colour.
  const auto texts = ReadSvgTexts(dir.File("c.svg"));
  for (int32_t p = 1; p <= 12; ++p) {
    SCOPED_TRACE(p);
    const auto labels = EndLabels(texts, results.PopulationNames[p]);
    ASSERT_EQ(1u, labels.size());
    EXPECT_NEAR(lines[p - 1].points.back().x + 2, labels[0].x, kPixel);
  }
}

std::size_t Bands(const std::vector<Shape>& shapes) {
  return static_cast<std::size_t>(std::count_if(shapes.begin(), shapes.end(), [](const Shape& shape) {
    return shape.Style("fill-opacity") == "0.15";
  }));
}

// Bands of +- one standard error around the coloured curves while there are
// few enough to stay apart; else none, and a note says why.
TEST(Figures, ErrorBandsOnlyWhileTheyStayReadable) {
  TempDir dir;
  const InputTable table = TwelvePopulations();
  const Results results = RunAnalysis(table);
  const CurvePlotInput curves = CurvesOf(table, results);
  const struct {
    std::vector<std::string> labelled;
    std::size_t bands;
    const char* note;
  } cases[] = {{{}, 0, "No \xC2\xB1 1 standard error bands"},
               {{"1", "5", "9", "12"}, 4, "Shaded: \xC2\xB1 1 standard error"},
               {{"1", "2", "3", "4", "5"}, 0, "No \xC2\xB1 1 standard error bands"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labelled.size());
    FigureOptions options;
    options.labelled = c.labelled;
    WriteFigure(dir.File("c.svg"), FigureKind::Curves, results, &curves, options);
    EXPECT_EQ(c.bands, Bands(ReadSvg(dir.File("c.svg"))));
    EXPECT_TRUE(AnyTextHolds(ReadSvgTexts(dir.File("c.svg")), c.note));
  }
}

// Above the legend limit the coloured curves are the highest and the lowest
// at the largest g that every curve reaches, not at their own ends: here the
// short curves end low only because they are short.
TEST(Figures, TheColouredCurvesAreTheExtremesAtTheSizeEveryCurveReaches) {
  TempDir dir;
  CurvePlotInput curves;
  curves.LargestSize = 40;
  curves.RarefactionSize = 40;
  curves.Populations.resize(21);
  Results results;
  results.NbPop = 20;
  for (std::size_t p = 1; p <= 20; ++p) {
    // Slopes 1 .. 20 in a scrambled order; every fourth curve stops at 10.
    const double slope = static_cast<double>((p * 7) % 20 + 1);
    const std::size_t length = p % 4 == 0 ? 10 : 40;
    CurveSeries& series = curves.Populations[p];
    series.Name = "site " + std::to_string(p);
    series.Values.resize(41);
    for (std::size_t g = 1; g <= length; ++g) series.Values[g] = 1 + slope * std::log(static_cast<double>(g));
  }
  curves.Pooled.Values.resize(41);
  for (std::size_t g = 1; g <= 40; ++g) curves.Pooled.Values[g] = 1 + 25 * std::log(static_cast<double>(g));
  const FigureLayout layout = WriteFigure(dir.File("c.svg"), FigureKind::Curves, results, &curves);
  const auto texts = ReadSvgTexts(dir.File("c.svg"));
  std::set<std::string> named;
  for (const SvgText& text : texts) {
    if (text.text.starts_with("site ")) named.insert(text.text);
  }
  // The slopes (p * 7) % 20 + 1: 20, 19, 18 for p = 17, 14, 11; 1, 2, 3 for p = 20, 3, 6.
  EXPECT_EQ((std::set<std::string>{"site 17", "site 14", "site 11", "site 20", "site 3", "site 6"}), named);
  EXPECT_TRUE(AnyTextHolds(texts, "lowest curves at g = 10,"));
  // Each name starts beside its curve's end.
  const PanelFrame& frame = Panel(layout, "Pb(g)");
  for (const std::string& name : named) {
    SCOPED_TRACE(name);
    const std::size_t p = std::stoul(name.substr(5));
    EXPECT_NEAR(frame.X(p % 4 == 0 ? 10 : 40) + 2, EndLabels(texts, name).at(0).x, kPixel);
  }
}

TEST(Figures, ANameThatIsNotUtf8LeavesTheFigureWhole) {
  TempDir dir;
  Results results = OneNegative();
  results.PopulationNames[2] = "caf\xE9 \xC3";  // Latin-1, then a cut UTF-8 character
  const FigureLayout layout =
      WriteFigure(dir.File("f.svg"), FigureKind::Contributions, results, nullptr);
  const auto shapes = ReadSvg(dir.File("f.svg"));
  ExpectStackedBars(shapes, layout.panels.at(1), results, results.Crs, results.Crd, results.Crt);
}

// A name too wide keeps its start and its end, the most characters that
// fit with the ellipsis between them; a name of a million bytes takes a few
// dozen measures, not one for each byte (the test's time limit catches that).
TEST(Canvas, ShortenedKeepsTheLongestStartAndEndThatFit) {
  const std::string ellipsis = "\xE2\x80\xA6";
  Canvas canvas(FigureFormat::Svg, 100, {100});
  // The characters of a text, each as its bytes.
  auto characters = [](const std::string& text) {
    std::vector<std::string> result;
    for (char c : text) {
      if (result.empty() || (static_cast<unsigned char>(c) & 0xC0) != 0x80) result.emplace_back();
      result.back().push_back(c);
    }
    return result;
  };
  // The text shortened to k characters: (k + 1) / 2 from the start, k / 2 from the end.
  auto keeping = [&](const std::string& text, std::size_t kept) {
    const auto all = characters(text);
    std::string result;
    for (std::size_t i = 0; i < (kept + 1) / 2; ++i) result += all[i];
    result += ellipsis;
    for (std::size_t i = all.size() - kept / 2; i < all.size(); ++i) result += all[i];
    return result;
  };
  for (const std::string& name : {std::string("Ocotea wh\xc3\xadtei plot 13"), std::string("W"),
                                  std::string("WWWWWWWWWWWWWWWW"), std::string("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"),
                                  std::string(1 << 20, 'x')}) {
    for (const double width : {0.0, 5.0, 20.0, 50.0, 1000.0}) {
      const std::string shortened = canvas.Shortened(name, 10, width);
      SCOPED_TRACE(name.substr(0, 30) + " in " + std::to_string(width));
      if (canvas.TextWidth(name, 10) <= width) {
        EXPECT_EQ(name, shortened);
        continue;
      }
      const std::size_t kept = characters(shortened).size() - 1;
      ASSERT_EQ(keeping(name, kept), shortened);
      if (kept > 0) {
        EXPECT_LE(canvas.TextWidth(shortened, 10), width);
      }
      if (kept + 1 < characters(name).size()) {
        EXPECT_GT(canvas.TextWidth(keeping(name, kept + 1), 10), width);
      }
    }
  }
}

TEST(Figures, ThePngHasTheStatedSize) {
  TempDir dir;
  const Results results = OneNegative();
  const FigureLayout layout =
      WriteFigure(dir.File("f.png"), FigureKind::Diversity, results, nullptr);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create_from_png(dir.File("f.png").c_str()), cairo_surface_destroy);
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(image.get()));
  EXPECT_EQ(1004, cairo_image_surface_get_width(image.get()));  // 85 mm at 300 dpi
  EXPECT_EQ(PngPixels(layout.pageHeights.at(0)), cairo_image_surface_get_height(image.get()));
}

TEST(Figures, ThePdfHasAPageForEachKindAndEmbedsItsFont) {
  TempDir dir;
  const Results results = OneNegative();
  WriteFigure(dir.File("f.pdf"), FigureKind::All, results, nullptr);
  const std::string pdf = ReadFile(dir.File("f.pdf"));
  EXPECT_EQ(0u, pdf.rfind("%PDF", 0));
  EXPECT_NE(std::string::npos, pdf.find("/Count 2"));
  EXPECT_NE(std::string::npos, pdf.find("DejaVuSans"));
  EXPECT_NE(std::string::npos, pdf.find("/FontFile"));
}

TEST(Figures, ThePdfEmbedsItsFontAsListedByPdffonts) {
  TempDir dir;
  WriteFigure(dir.File("f.pdf"), FigureKind::Diversity, OneNegative(), nullptr);
  std::unique_ptr<FILE, decltype(&pclose)> pipe(
      popen(("pdffonts '" + dir.File("f.pdf") + "'").c_str(), "r"), pclose);
  ASSERT_NE(nullptr, pipe);
  std::string listing;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) listing += buffer;
  std::istringstream lines(listing);
  std::string line;
  std::size_t embedded = 0;
  while (std::getline(lines, line)) {
    // name, type words, encoding, then "emb sub uni" as yes or no.
    if (line.find("+DejaVuSans") != std::string::npos) embedded += line.find(" yes yes ") != std::string::npos;
  }
  EXPECT_GE(embedded, 2u) << listing;  // the regular and the bold face
}

// Every text of the SVG is a <text> element of the font and its fallbacks,
// whatever the name holds (markup, spaces in a row; what XML cannot hold
// shows as "?"); no glyph is drawn as a shape.
TEST(Figures, TheSvgHoldsItsTextAsTextElements) {
  TempDir dir;
  Results results = OneNegative();
  results.PopulationNames[2] = "<b>&amp; \"east\"";
  results.PopulationNames[3] = "two  spaces";
  results.PopulationNames[4] = "bell\x07, \xEF\xBF\xBF and \xEF\xB7\x90";  // U+FFFF, U+FDD0
  WriteFigure(dir.File("f.svg"), FigureKind::Diversity, results, nullptr);
  results.PopulationNames[4] = "bell?, ? and ?";
  const std::string svg = ReadFile(dir.File("f.svg"));
  EXPECT_EQ(std::string::npos, svg.find("<symbol"));
  EXPECT_EQ(std::string::npos, svg.find("glyph"));
  const auto texts = ReadSvgTexts(dir.File("f.svg"));
  for (int32_t p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    const auto names = TextsShowing(texts, results.PopulationNames[p]);
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(names[0].upright);
    EXPECT_EQ("end", names[0].anchor);
  }
  for (const char* shown : {"Gene diversity", "Rarefied richness", "mean hS = 0.65", "Population (input order)"}) {
    EXPECT_EQ(1u, TextsShowing(texts, shown).size()) << shown;
  }
  for (const SvgText& text : texts) {
    EXPECT_EQ("DejaVu Sans, Bitstream Vera Sans, Verdana, sans-serif", text.fontFamily) << text.text;
  }
}

// A figure's bytes are its own: the same SVG drawn again, after other
// figures of every format, is the same bytes (cairo's surfaces, counted by
// the process, are numbered from 1 in each SVG).
TEST(Figures, TheSameFigureGivesTheSameBytesWhateverWasDrawnBefore) {
  const Results results = OneNegative();
  const std::string first = DrawFigure(FigureFormat::Svg, FigureKind::Diversity, results, nullptr).bytes;
  for (FigureFormat format : {FigureFormat::Png, FigureFormat::Pdf, FigureFormat::Svg}) {
    DrawFigure(format, FigureKind::Contributions, results, nullptr);
  }
  EXPECT_EQ(first, DrawFigure(FigureFormat::Svg, FigureKind::Diversity, results, nullptr).bytes);
  EXPECT_NE(std::string::npos, first.find("id=\"surface1\""));
}

// Names up to 90 points wide are drawn whole; a longer one keeps its start
// and its end, the whole name is the text's title, and the axis says so.
TEST(Figures, LongNamesAreShortenedInTheMiddleWithTheWholeNameKept) {
  TempDir dir;
  Results results = OneNegative();
  results.PopulationNames[1] = "BlondeAquatic2019";
  results.PopulationNames[3] = "Barro Colorado Island plot 50 ha, census 7";
  WriteFigure(dir.File("f.svg"), FigureKind::Contributions, results, nullptr);
  const auto texts = ReadSvgTexts(dir.File("f.svg"));
  EXPECT_EQ(1u, TextsShowing(texts, "BlondeAquatic2019").size());
  std::vector<SvgText> shortened;
  std::copy_if(texts.begin(), texts.end(), std::back_inserter(shortened),
               [&](const SvgText& t) { return t.title == results.PopulationNames[3]; });
  ASSERT_EQ(1u, shortened.size());
  EXPECT_TRUE(shortened[0].text.starts_with("Barro Colo"));
  EXPECT_TRUE(shortened[0].text.ends_with("census 7"));
  EXPECT_NE(std::string::npos, shortened[0].text.find("\xE2\x80\xA6"));
  EXPECT_TRUE(AnyTextHolds(texts, "long names shortened in the middle"));
}

// A population holding fewer than n genes has no Pb: no mark, no interval,
// no mean RS line, no contribution to richness; notes say what is left out.
TEST(Figures, UndefinedValuesAreNotDrawn) {
  TempDir dir;
  const InputTable table = TwelveWithTwoBelowN();
  const Results results = RunAnalysis(table);
  const CurvePlotInput curves = CurvesOf(table, results);
  std::vector<int32_t> small;
  for (int32_t p = 1; p <= 12; ++p) {
    if (results.N[p] < 12) small.push_back(p);
  }
  ASSERT_EQ(2u, small.size());
  const FigureLayout layout =
      WriteFigure(dir.File("f.svg"), FigureKind::All, results, &curves);
  const auto shapes = ReadSvg(dir.File("f.svg"));
  const PanelFrame& pb = Panel(layout, "Pb");
  std::vector<Shape> marks;
  for (const Shape& shape : Filled(shapes, pb, kBluishGreen)) {
    if (shape.style.count("stroke-width") == 0) marks.push_back(shape);
  }
  ASSERT_EQ(10u, marks.size());
  for (const Shape& mark : marks) {
    for (int32_t p : small) EXPECT_GT(std::fabs((mark.Left() + mark.Right()) / 2 - pb.X(p)), 1) << p;
  }
  for (const Shape& bar : Stroked(shapes, pb, kBluishGreen, 0.6)) {
    for (int32_t p : small) EXPECT_GT(std::fabs(bar.Left() - pb.X(p)), 1) << p;
  }
  EXPECT_TRUE(Stroked(shapes, pb, kVermillion, 0.8).empty()) << "a line of the mean RS";
  const PanelFrame& richness = Panel(layout, "Crs Crd Crt");
  EXPECT_TRUE(Filled(shapes, richness, kBlue).empty());
  EXPECT_TRUE(Filled(shapes, richness, kOrange).empty());
  const auto texts = ReadSvgTexts(dir.File("f.svg"));
  EXPECT_TRUE(AnyTextHolds(texts, "undefined for 2 populations holding fewer than n = 12 genes"));
  EXPECT_TRUE(AnyTextHolds(texts, "Contributions to richness compare"));
  // The curves of the small ones end at their own size, and say so.
  EXPECT_TRUE(AnyTextHolds(texts, "2 curves end before n = 12"));
}

// Each panel's axis reaches beyond its extreme marks and bars (but for bars
// that start at zero), so that no mark sits on the axis's end: here Pb runs
// from 3 to 6, two round numbers that ticks would end on.
TEST(Figures, AxisLimitsLieBeyondTheExtremeMarks) {
  TempDir dir;
  for (const Results& results : {OneNegative(), RunAnalysis(TwelvePopulations())}) {
    const FigureLayout layout = WriteFigure(dir.File("f.svg"), FigureKind::All, results, nullptr);
    const auto shapes = ReadSvg(dir.File("f.svg"));
    for (const PanelFrame& frame : layout.panels) {
      SCOPED_TRACE(frame.name);
      std::vector<Shape> drawn;
      for (Colour colour : {kBlue, kOrange, kBluishGreen}) {
        for (const Shape& shape : Filled(shapes, frame, colour)) drawn.push_back(shape);
        for (const Shape& shape : Stroked(shapes, frame, colour, 0.6)) drawn.push_back(shape);
      }
      for (const Shape& shape : Stroked(shapes, frame, kBlack, 0.8)) drawn.push_back(shape);
      ASSERT_FALSE(drawn.empty());
      const double zero = frame.yLow <= 0 && frame.yHigh >= 0 ? frame.Y(0) : -1;
      for (const Shape& shape : drawn) {
        if (std::fabs(shape.Top() - zero) > kPixel) {
          EXPECT_GT(shape.Top(), frame.top + 2);
        }
        if (std::fabs(shape.Bottom() - zero) > kPixel) {
          EXPECT_LT(shape.Bottom(), frame.top + frame.height - 2);
        }
      }
    }
  }
}

// The bars of Hk and Pb: the bootstrap's percentile intervals when the run
// has them (none where an end is not a number), else one standard error on
// each side; the note names which.
TEST(Figures, IntervalsAreDrawnAtTheirBounds) {
  TempDir dir;
  const Results results = OneNegative();
  BootstrapSummary bootstrap;
  bootstrap.options.replicates = 200;
  bootstrap.options.level = 0.9;
  const double nan = std::nan("");
  std::size_t hk = 0, pb = 0;
  for (std::size_t i = 0; i < kPopulationStatistics.size(); ++i) {
    if (kPopulationStatistics[i].name == std::string("Hk")) hk = i;
    if (kPopulationStatistics[i].name == std::string("Pb")) pb = i;
  }
  for (int32_t p = 1; p <= 4; ++p) {
    bootstrap.populations.emplace_back(kPopulationStatistics.size(), BootstrapInterval{nan, nan, nan, false});
    bootstrap.populations.back()[hk] = {0.05, results.Hk[p] - 0.03 * p, results.Hk[p] + 0.02, true};
    if (p != 2) bootstrap.populations.back()[pb] = {0.2, results.Pb[p] - 0.5, results.Pb[p] + 0.1 * p, true};
  }
  CurvePlotInput curves;  // standard errors of Pb at n = 10 only
  curves.LargestSize = 10;
  curves.RarefactionSize = 10;
  curves.Populations.resize(5);
  for (int32_t p = 1; p <= 4; ++p) {
    curves.Populations[p].StandardErrors.resize(11);
    curves.Populations[p].StandardErrors[10] = 0.25 * p;
  }
  struct Bounds {
    double low, high;
  };
  const struct {
    const BootstrapSummary* bootstrap;
    std::function<std::optional<Bounds>(int32_t)> hk, pb;
    const char* note;
  } cases[] = {
      {&bootstrap,
       [&](int32_t p) { return Bounds{results.Hk[p] - 0.03 * p, results.Hk[p] + 0.02}; },
       [&](int32_t p) {
         return p == 2 ? std::nullopt : std::optional(Bounds{results.Pb[p] - 0.5, results.Pb[p] + 0.1 * p});
       },
       "Bars: the 90 % bootstrap percentile intervals of Hk and Pb (200 replicates)."},
      {nullptr,
       [&](int32_t p) {
         const double se = std::sqrt(results.VarHk[p]);
         return se > 0 ? std::optional(Bounds{results.Hk[p] - se, results.Hk[p] + se}) : std::nullopt;
       },
       [&](int32_t p) { return Bounds{results.Pb[p] - 0.25 * p, results.Pb[p] + 0.25 * p}; },
       "Pb \xC2\xB1 1 standard error."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const FigureLayout layout =
        WriteFigure(dir.File("f.svg"), FigureKind::Diversity, results, &curves, {}, c.bootstrap);
    const auto shapes = ReadSvg(dir.File("f.svg"));
    for (const auto& [name, colour, expected] :
         {std::tuple{"Hk", kBlue, c.hk}, std::tuple{"Pb", kBluishGreen, c.pb}}) {
      const PanelFrame& frame = Panel(layout, name);
      const auto bars = Stroked(shapes, frame, colour, 0.6);
      std::size_t found = 0;
      for (int32_t p = 1; p <= 4; ++p) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(p));
        const auto bounds = expected(p);
        const auto bar = std::find_if(bars.begin(), bars.end(), [&](const Shape& shape) {
          return std::fabs(shape.Left() - frame.X(p)) < kPixel;
        });
        ASSERT_EQ(bounds.has_value(), bar != bars.end());
        if (!bounds) continue;
        ++found;
        EXPECT_NEAR(frame.Y(bounds->high), bar->Top(), kPixel);
        EXPECT_NEAR(frame.Y(bounds->low), bar->Bottom(), kPixel);
      }
      EXPECT_EQ(found, bars.size());
    }
    EXPECT_TRUE(AnyTextHolds(ReadSvgTexts(dir.File("f.svg")), c.note));
  }
}

// The width asked for, and the user's nouns along the axes.
TEST(Figures, TheWidthAndTheNounsAreTheUsers) {
  TempDir dir;
  const InputTable table = TwelvePopulations();
  const Results results = RunAnalysis(table);
  const CurvePlotInput curves = CurvesOf(table, results);
  for (const double millimetres : {85.0, 180.0, 123.5}) {
    SCOPED_TRACE(millimetres);
    FigureOptions options;
    options.widthMillimetres = millimetres;
    options.sampleNoun = "individuals";
    options.alleleNoun = "species";
    const FigureLayout layout = WriteFigure(dir.File("f.png"), FigureKind::All, results, &curves, options);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
        cairo_image_surface_create_from_png(dir.File("f.png").c_str()), cairo_surface_destroy);
    EXPECT_EQ(std::lround(millimetres / 25.4 * 300), cairo_image_surface_get_width(image.get()));
    EXPECT_NEAR(millimetres * kPointsPerMillimetre, layout.width, 1e-9);
    WriteFigure(dir.File("f.svg"), FigureKind::All, results, &curves, options);
    const auto texts = ReadSvgTexts(dir.File("f.svg"));
    EXPECT_EQ(1u, TextsShowing(texts, "Expected number of species Pb(g)").size());
    EXPECT_EQ(1u, TextsShowing(texts, "Subsample size g (individuals), up to n = 6").size());
    EXPECT_EQ(1u, TextsShowing(texts, "Pb, n = 6 individuals").size());
  }
}

TEST(Figures, AThousandPopulationsGiveASmallFile) {
  TempDir dir;
  Results results;
  results.NbPop = 1000;
  results.RarefactionSize = 100;
  results.PopulationNames.push_back("");
  for (Rtens3* field : {&results.Cs, &results.Cd, &results.Ct, &results.Crs, &results.Crd,
                        &results.Crt, &results.Hk, &results.VarHk, &results.Pb}) {
    field->assign(1001, 0);
  }
  results.N.assign(1001, 500);
  for (int32_t p = 1; p <= 1000; ++p) {
    results.PopulationNames.push_back("population number " + std::to_string(p));
    // No value so close to zero that its bar would vanish (cairo writes no
    // empty shape).
    results.Cs[p] = (p % 7 - 2.5) / 1000;
    results.Cd[p] = (p % 5 - 1.5) / 2000;
    results.Ct[p] = results.Cs[p] + results.Cd[p];
    results.Crs[p] = results.Cs[p];
    results.Crd[p] = results.Cd[p];
    results.Crt[p] = results.Ct[p];
    results.Hk[p] = 0.8 + std::sin(p) / 10;
    results.VarHk[p] = 1e-4;
    results.Pb[p] = 20 + std::cos(p);
  }
  const FigureLayout layout = WriteFigure(dir.File("f.svg"), FigureKind::All, results, nullptr);
  EXPECT_LT(std::filesystem::file_size(dir.File("f.svg")), 3'000'000u);
  const auto shapes = ReadSvg(dir.File("f.svg"));
  ExpectStackedBars(shapes, Panel(layout, "Cs Cd Ct"), results, results.Cs, results.Cd, results.Ct);
}

TEST(Figures, BadRequestsFailWithTheirOwnMessages) {
  TempDir dir;
  const Results results = OneNegative();
  EXPECT_THROW_MSG(FormatOfPath("figure.jpg"), EFigure,
                   "a figure file ends in .svg, .pdf or .png: figure.jpg");
  EXPECT_EQ(FigureFormat::Png, FormatOfPath("Figure.PNG"));
  EXPECT_THROW_MSG(FigureKindByName("bars"), EFigure,
                   "the kind of figure is curves, contributions, diversity or all, not bars");
  EXPECT_THROW_MSG(DrawFigure(FigureFormat::Svg, FigureKind::Curves, results, nullptr), EFigure,
                   "the curves figure needs the rarefaction curves");
  FigureOptions narrow;
  narrow.widthMillimetres = 39;
  EXPECT_THROW_MSG(DrawFigure(FigureFormat::Svg, FigureKind::Diversity, results, nullptr, narrow),
                   EFigure, "the width of a figure is 40 to 500 mm, not 39");
  const InputTable table = TwelvePopulations();
  const CurvePlotInput curves = CurvesOf(table, RunAnalysis(table));
  FigureOptions unknown;
  unknown.labelled = {"3", "three"};
  EXPECT_THROW_MSG(DrawFigure(FigureFormat::Svg, FigureKind::Curves, results, &curves, unknown),
                   EFigure, "no population is named \"three\"");
}

// A table of the first `populations` of TwelvePopulations, at n.
InputTable FirstPopulations(int32_t populations, int32_t n) {
  const InputTable twelve = TwelvePopulations();
  InputTable table = twelve;
  table.NbPop = populations;
  table.RarefactionSize = n;
  table.Counts = Rtens4(static_cast<std::size_t>(twelve.NbAll) + 1, static_cast<std::size_t>(populations) + 1);
  for (int32_t a = 1; a <= twelve.NbAll; ++a) {
    for (int32_t p = 1; p <= populations; ++p) table.Counts[a][p] = twelve.Counts[a][p];
  }
  return table;
}

// The figures drawn from the products computed for them (standard errors
// beyond n only for the shaded curves, no private richness beyond n) are
// the bytes drawn from the whole curve to each sample's size: curves
// shaded (few populations, some named, few coloured above the legend
// limit) or not (many coloured, bands turned off, named curves that all
// end before n), and the diversity page, which reads Pb's standard error
// at n.
TEST(FigureOutput, TheProductsComputedForTheFiguresDrawTheSameBytes) {
  const auto options = [](std::vector<std::string> labelled, bool errorBands, std::size_t legendLimit) {
    FigureOptions chosen;
    chosen.labelled = std::move(labelled);
    chosen.errorBands = errorBands;
    chosen.legendLimit = legendLimit;
    return chosen;
  };
  const struct {
    InputTable table;
    FigureOptions options;
    std::size_t banded;
  } cases[] = {{FirstPopulations(3, 6), options({}, true, 12), 3},
               {FirstPopulations(4, 12), options({}, true, 12), 4},
               {FirstPopulations(7, 6), options({}, true, 2), 0},
               {FirstPopulations(3, 6), options({}, true, 2), 3},
               {TwelvePopulations(), options({}, true, 12), 0},
               {TwelvePopulations(), options({"2", "11"}, true, 12), 2},
               {TwelveWithTwoBelowN(), options({}, false, 12), 0},
               {FirstPopulations(10, 30), options({"1", "3", "4", "5", "6"}, true, 12), 0},
               {FirstPopulations(10, 30), options({"1", "3"}, true, 12), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.table.NbPop) + " populations, n " + std::to_string(c.table.RarefactionSize) +
                 ", " + std::to_string(c.options.labelled.size()) + " named");
    const FigureOutput output({"f.svg"}, FigureKind::All, c.options);
    const OutputNeeds needs = output.Needs();
    ASSERT_TRUE(needs.sampleCurve && needs.sampleCurveErrors);
    OutputNeeds everything = needs;
    everything.sampleCurveErrors = nullptr;
    const RunProducts drawn = ComputeProducts(InputTable(c.table), "t", needs);
    const RunProducts whole = ComputeProducts(InputTable(c.table), "t", everything);
    const int32_t n = c.table.RarefactionSize;
    const CurvePlotInput fromDrawn = CurvesToDraw(*drawn.sampleCurve, n);
    const CurvePlotInput fromWhole = CurvesToDraw(*whole.sampleCurve, n);
    EXPECT_EQ(c.banded, BandedCurves(fromWhole, c.options).size());
    for (const FigureFormat format : {FigureFormat::Svg, FigureFormat::Png}) {
      EXPECT_EQ(DrawFigure(format, FigureKind::All, whole.results, &fromWhole, c.options).bytes,
                DrawFigure(format, FigureKind::All, drawn.results, &fromDrawn, c.options).bytes);
    }
    // The curves not shaded lack their standard errors beyond n.
    if (c.banded == 0) {
      const CurveValues& errors = drawn.sampleCurve->Populations[1].SePb;
      EXPECT_TRUE(std::none_of(errors.begin() + std::min<std::size_t>(errors.size(), n + 1), errors.end(),
                               [](const CurveValue& error) { return error.has_value(); }));
    }
  }
}

TEST(BatchPlot, DrawsEveryKindAfterAnUnchangedReport) {
  TempDir dir;
  const std::string input = testing::Fixture("three-by-three.txt");
  ASSERT_EQ(0, testing::RunBatch({input, dir.File("plain.txt")}).exitStatus);
  for (const char* kind : {"curves", "contributions", "diversity", "all"}) {
    SCOPED_TRACE(kind);
    const std::string figure = dir.File(std::string(kind) + ".svg");
    const std::string report = dir.File(std::string(kind) + ".txt");
    const testing::BatchRun run = testing::RunBatch(
        {"--plot", figure, "--plot-kind", kind, input, report, "--plot", dir.File(std::string(kind) + ".png")});
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("Analysis Complete\n", run.standardOutput);
    EXPECT_EQ("", run.standardError);
    EXPECT_EQ(ReadFile(dir.File("plain.txt")), ReadFile(report));
    EXPECT_FALSE(ReadSvg(figure).empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(kind) + ".png")));
  }
}

// The width, the nouns and the named populations from the command line; a
// name no population has fails after the report, as a refused argument.
TEST(BatchPlot, TheFigureOptionsReachTheFigure) {
  TempDir dir;
  const std::string input = testing::Fixture("three-by-three.txt");
  const testing::BatchRun run = testing::RunBatch(
      {"--plot", dir.File("f.svg"), "--plot-kind", "curves", "--plot-width", "180", "--units",
       "individuals", "--allele-noun", "haplotypes", "--label", "1,3", input, dir.File("r.txt")});
  ASSERT_EQ(0, run.exitStatus) << run.standardError;
  const std::string svg = ReadFile(dir.File("f.svg"));
  EXPECT_NE(std::string::npos, svg.find("width=\"510.23")) << svg.substr(0, 300);
  const auto texts = ReadSvgTexts(dir.File("f.svg"));
  EXPECT_EQ(1u, TextsShowing(texts, "Expected number of haplotypes Pb(g)").size());
  EXPECT_TRUE(AnyTextHolds(texts, "Subsample size g (individuals)"));
  EXPECT_TRUE(AnyTextHolds(texts, "Coloured and named: the 2 populations asked for"));
  const testing::BatchRun unknown = testing::RunBatch(
      {"--plot", dir.File("g.svg"), "--label", "north", input, dir.File("r2.txt")});
  EXPECT_EQ(RowOf(RunOutcome::ArgumentRefused).exitStatus, unknown.exitStatus);
  EXPECT_EQ("vantrel-batch: no population is named \"north\"\n", unknown.standardError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("g.svg")));
}

// By default each curve runs to its population's own sample size with n
// dashed; --plot-curves-to n stops them all at n.
TEST(BatchPlot, CurvesRunToEachSampleSizeWithNMarkedOrStopAtN) {
  TempDir dir;
  testing::WriteFile(dir.File("in.csv"), "site,a,b,c\nx,5,2,0\ny,1,1,2\nz,30,30,30\n");  // N = 7, 4, 90; n = 4
  for (const char* to : {"sample", "n"}) {
    SCOPED_TRACE(to);
    const testing::BatchRun run = testing::RunBatch({"--plot", dir.File("f.svg"), "--plot-kind", "curves",
                                                     "--plot-curves-to", to, dir.File("in.csv"), dir.File("r.txt")});
    ASSERT_EQ(0, run.exitStatus) << run.standardError;
    const auto texts = ReadSvgTexts(dir.File("f.svg"));
    const bool toSample = std::string(to) == "sample";
    EXPECT_EQ(toSample, AnyTextHolds(texts, "Subsample size g (genes), n = 4 dashed"));
    EXPECT_EQ(!toSample, AnyTextHolds(texts, "Subsample size g (genes), up to n = 4"));
    EXPECT_EQ(toSample, !TextsShowing(texts, "40").empty());  // the axis reaches 10 n
  }
}

// The figures of a run are written whole or not at all: when one cannot be
// written, an earlier file at another figure's name is left as it was, and
// the message gives the system's cause.
TEST(BatchPlot, AFigureThatCannotBeWrittenLeavesTheEarlierFiguresAsTheyWere) {
  TempDir dir;
  const std::string earlier = dir.File("f.svg"), missing = dir.File("missing/g.pdf");
  testing::WriteFile(earlier, "an earlier figure");
  const testing::BatchRun run = testing::RunBatch(
      {"--plot", earlier, "--plot", missing, testing::Fixture("three-by-three.txt"), dir.File("r.txt")});
  EXPECT_EQ(RowOf(RunOutcome::InputOutput).exitStatus, run.exitStatus);
  EXPECT_EQ("vantrel-batch: Cannot write '" + missing + "': No such file or directory\n", run.standardError);
  EXPECT_FALSE(ReadFile(dir.File("r.txt")).empty());
  EXPECT_EQ("an earlier figure", ReadFile(earlier));
  EXPECT_EQ((std::set<std::string>{"f.svg", "r.txt"}), testing::FolderNames(dir.File("")));
}

}  // namespace
}  // namespace vantrel
