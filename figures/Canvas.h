// A figure being drawn: one cairo surface and its drawing context, owned
// together, for SVG, PDF or PNG, drawn in memory; the bytes of the file come
// out at the end, for the caller to write whole.
// Sizes are in points (1/72 inch) whatever the format; a PNG is drawn at
// kPngDotsPerInch. A figure has one or more pages: PDF writes each as a page
// of its own height, SVG and PNG stack them on one page. Text is set in
// DejaVu Sans through fontconfig. PDF embeds the subset of the font that a
// figure uses, as text. cairo's SVG surface would write each glyph as a
// path, which no vector editor can edit as text: in SVG the canvas writes
// every text itself as a <text> element naming the font and its fallbacks,
// placed by the font's measures and anchored at the side it is aligned on,
// so that a fallback font of other widths keeps the alignment.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "figures/Palette.h"

namespace vantrel {

enum class FigureFormat { Svg, Pdf, Png };

// The format named by a path's extension (".svg", ".pdf", ".png", in any
// case); raises EFigure for any other.
FigureFormat FormatOfPath(const std::string& path);

inline constexpr double kPointsPerMillimetre = 72 / 25.4;
inline constexpr double kPngDotsPerInch = 300;

// The size in pixels of a PNG of this many points.
int PngPixels(double points);

struct Point {
  double x, y;
};

class Canvas {
 public:
  Canvas(FigureFormat format, double width, const std::vector<double>& pageHeights);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Starts page `index` (pages in order, from 0); returns where its top lies
  // on the surface: the height of the stacked pages above it (0 in PDF).
  double BeginPage(std::size_t index);
  // Ends the drawing and returns the bytes of the file. Raises
  // EOutOfMemory when cairo ran out of memory, Exception for any other
  // failure of cairo.
  std::string Finish();

  void SetColour(Colour colour, double alpha = 1);
  // Line width in points; a dash pattern of on and off lengths, empty for solid.
  void SetLine(double width, const std::vector<double>& dashes = {});
  void FillRectangle(double x, double y, double width, double height);
  void StrokeLine(Point from, Point to);
  void StrokePolyline(const std::vector<Point>& points);
  void FillPolygon(const std::vector<Point>& points);

  // Text of `size` points at (x, y): alignX 0 puts its left edge there, 0.5
  // its middle, 1 its right edge (no other values); alignY likewise from the baseline (0) to
  // the height of a capital (1). Vertical text reads upwards.
  // `whole`, when given, is the text that `text` shortens: the SVG holds it
  // as the element's <title>, which editors and browsers show.
  void Text(Point at, std::string_view text, double size, double alignX, double alignY,
            bool vertical = false, bool bold = false, std::string_view whole = {});
  double TextWidth(std::string_view text, double size, bool bold = false);
  // The text as it is, or shortened in the middle to fit `width`: its start
  // and its end, an ellipsis between them (names often differ at the end).
  std::string Shortened(std::string_view text, double size, double width);
  double Width() const { return width_; }

 private:
  struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
  };
  void Check() const;
  void SelectFont(double size, bool bold);
  // Appends the <text> element of Text to svgText_; `baseline` is the
  // baseline's offset below `at` in the text's own direction.
  void AddSvgText(Point at, const std::string& text, double size, double alignX, double baseline,
                  bool vertical, bool bold, std::string_view whole);
  // cairo's writer: appends to bytes_.
  static cairo_status_t Append(void* canvas, const unsigned char* data, unsigned int length);

  std::string bytes_;
  std::string svgText_;  // the <text> elements of an SVG, added at its end
  Colour colour_{0, 0, 0};
  double alpha_ = 1;
  FigureFormat format_;
  double width_;
  std::vector<double> pageHeights_;
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface_;
  std::unique_ptr<cairo_t, ContextRelease> context_;
};

}  // namespace vantrel
