// A figure being drawn: one cairo surface and its drawing context, owned
// together, for SVG, PDF or PNG, drawn in memory; the bytes of the file come
// out at the end, for the caller to write whole.
// Sizes are in points (1/72 inch) whatever the format; a PNG is drawn at
// kPngDotsPerInch. A figure has one or more pages: PDF writes each as a page
// of its own height, SVG and PNG stack them on one page. Text is set in
// DejaVu Sans through fontconfig; PDF embeds the subset of the font that a
// figure uses, SVG holds each glyph as a path, so the figure looks the same
// on a machine without the font.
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
  // its middle, 1 its right edge; alignY likewise from the baseline (0) to
  // the height of a capital (1). Vertical text reads upwards.
  void Text(Point at, std::string_view text, double size, double alignX, double alignY,
            bool vertical = false, bool bold = false);
  double TextWidth(std::string_view text, double size, bool bold = false);
  // The text as it is, or cut to fit `width` with an ellipsis.
  std::string Fitted(std::string_view text, double size, double width);

 private:
  struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
  };
  void Check() const;
  void SelectFont(double size, bool bold);
  // cairo's writer: appends to bytes_.
  static cairo_status_t Append(void* canvas, const unsigned char* data, unsigned int length);

  std::string bytes_;
  FigureFormat format_;
  double width_;
  std::vector<double> pageHeights_;
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface_;
  std::unique_ptr<cairo_t, ContextRelease> context_;
};

}  // namespace vantrel
