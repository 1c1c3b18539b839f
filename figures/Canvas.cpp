// Drawing a figure with cairo into memory.
#include "figures/Canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <new>
#include <numeric>
#include <utility>

#include "base/Errors.h"
#include "base/Utf8.h"

namespace vantrel {
namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
// In SVG: the font, then those of nearly the same widths that a machine
// without it may have.
constexpr const char* kSvgFontFamilies = "DejaVu Sans, Bitstream Vera Sans, Verdana, sans-serif";

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Whether cairo takes the character of a well-formed UTF-8 sequence: not
// the noncharacters U+FDD0 to U+FDEF, nor those ending in FFFE or FFFF.
bool CairoTakes(std::string_view sequence) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(sequence[0]) & kLeadMask[sequence.size()];
  for (std::size_t k = 1; k < sequence.size(); ++k) {
    code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
  }
  return !(code >= 0xFDD0 && code <= 0xFDEF) && (code & 0xFFFE) != 0xFFFE;
}

// The text with every byte that does not belong to a well-formed UTF-8
// character, and every character that cairo refuses, replaced by "?":
// cairo draws nothing more once it is given such text (a name read as
// Latin-1, say, or holding U+FFFF).
std::string WellFormed(std::string_view text) {
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length > 0 && CairoTakes(text.substr(i, length))) {
      result.append(text.substr(i, length));
    } else {
      result.push_back('?');
    }
    i += std::max<std::size_t>(length, 1);
  }
  return result;
}

// A length or a share for an SVG attribute: at most three decimals, a point
// whatever the locale.
std::string SvgNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::round(value * 1000) / 1000,
                                 std::chars_format::fixed, 3);
  std::string result(text, end.ptr);
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') result.pop_back();
  return result == "-0" ? "0" : result;
}

// Text from WellFormed as XML character data: the markup characters as
// entities, and the control characters that XML cannot hold as "?".
std::string XmlEscaped(std::string_view text) {
  std::string result;
  for (char c : text) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      default:
        const bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t';
        result.push_back(control ? '?' : c);
    }
  }
  return result;
}

}  // namespace

FigureFormat FormatOfPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : Lowercase(path.substr(dot));
  if (extension == ".svg") return FigureFormat::Svg;
  if (extension == ".pdf") return FigureFormat::Pdf;
  if (extension == ".png") return FigureFormat::Png;
  throw EFigure("a figure file ends in .svg, .pdf or .png: " + path);
}

int PngPixels(double points) { return static_cast<int>(std::lround(points * kPngDotsPerInch / 72)); }

cairo_status_t Canvas::Append(void* canvas, const unsigned char* data, unsigned int length) {
  try {
    static_cast<Canvas*>(canvas)->bytes_.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

Canvas::Canvas(FigureFormat format, double width, const std::vector<double>& pageHeights)
    : format_(format), width_(width), pageHeights_(pageHeights) {
  const double stacked = std::accumulate(pageHeights.begin(), pageHeights.end(), 0.0);
  switch (format_) {
    case FigureFormat::Svg:
      surface_.reset(cairo_svg_surface_create_for_stream(&Canvas::Append, this, width, stacked));
      break;
    case FigureFormat::Pdf:
      surface_.reset(cairo_pdf_surface_create_for_stream(&Canvas::Append, this, width, pageHeights.at(0)));
      break;
    case FigureFormat::Png:
      surface_.reset(
          cairo_image_surface_create(CAIRO_FORMAT_RGB24, PngPixels(width), PngPixels(stacked)));
      break;
  }
  Check();
  context_.reset(cairo_create(surface_.get()));
  if (format_ == FigureFormat::Png) {
    cairo_scale(context_.get(), kPngDotsPerInch / 72, kPngDotsPerInch / 72);
    SetColour({1, 1, 1});
    cairo_paint(context_.get());
  }
  cairo_set_line_cap(context_.get(), CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(context_.get(), CAIRO_LINE_JOIN_ROUND);
}

double Canvas::BeginPage(std::size_t index) {
  if (format_ == FigureFormat::Pdf) {
    if (index > 0) {
      cairo_show_page(context_.get());
      cairo_pdf_surface_set_size(surface_.get(), width_, pageHeights_.at(index));
    }
    return 0;
  }
  return std::accumulate(pageHeights_.begin(), pageHeights_.begin() + static_cast<std::ptrdiff_t>(index), 0.0);
}

namespace {

// A failure of cairo as the program's failure.
[[noreturn]] void RaiseCairo(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw EOutOfMemory("Out of memory");
  throw Exception(std::string("Cannot draw the figure: ") + cairo_status_to_string(status));
}

}  // namespace

std::string Canvas::Finish() {
  const cairo_status_t drawing = cairo_status(context_.get());
  if (drawing != CAIRO_STATUS_SUCCESS) RaiseCairo(drawing);
  context_.reset();
  if (format_ == FigureFormat::Png) {
    cairo_surface_flush(surface_.get());
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface_.get(), &Canvas::Append, this);
    if (written != CAIRO_STATUS_SUCCESS) RaiseCairo(written);
  }
  cairo_surface_finish(surface_.get());
  Check();
  if (format_ == FigureFormat::Svg && !svgText_.empty()) {
    const std::size_t end = bytes_.rfind("</svg>");
    if (end == std::string::npos) throw Exception("Cannot draw the figure: cairo wrote no SVG");
    // Spaces kept as they are: names may hold several in a row.
    bytes_.insert(end, std::string("<g font-family=\"") + kSvgFontFamilies +
                           "\" xml:space=\"preserve\">\n" + svgText_ + "</g>\n");
  }
  return std::move(bytes_);
}

void Canvas::Check() const {
  const cairo_status_t status = cairo_surface_status(surface_.get());
  if (status != CAIRO_STATUS_SUCCESS) RaiseCairo(status);
}

void Canvas::SetColour(Colour colour, double alpha) {
  colour_ = colour;
  alpha_ = alpha;
  cairo_set_source_rgba(context_.get(), colour.red, colour.green, colour.blue, alpha);
}

void Canvas::SetLine(double width, const std::vector<double>& dashes) {
  cairo_set_line_width(context_.get(), width);
  cairo_set_dash(context_.get(), dashes.data(), static_cast<int>(dashes.size()), 0);
}

void Canvas::FillRectangle(double x, double y, double width, double height) {
  cairo_rectangle(context_.get(), x, y, width, height);
  cairo_fill(context_.get());
}

void Canvas::StrokeLine(Point from, Point to) { StrokePolyline({from, to}); }

void Canvas::StrokePolyline(const std::vector<Point>& points) {
  if (points.empty()) return;
  cairo_move_to(context_.get(), points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) {
    cairo_line_to(context_.get(), points[i].x, points[i].y);
  }
  cairo_stroke(context_.get());
}

void Canvas::FillPolygon(const std::vector<Point>& points) {
  if (points.empty()) return;
  cairo_move_to(context_.get(), points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) {
    cairo_line_to(context_.get(), points[i].x, points[i].y);
  }
  cairo_close_path(context_.get());
  cairo_fill(context_.get());
}

void Canvas::SelectFont(double size, bool bold) {
  cairo_select_font_face(context_.get(), kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context_.get(), size);
}

void Canvas::Text(Point at, std::string_view text, double size, double alignX, double alignY,
                  bool vertical, bool bold, std::string_view whole) {
  cairo_t* context = context_.get();
  SelectFont(size, bold);
  const std::string owned = WellFormed(text);
  const double capital = 0.73 * size;  // the height of a capital in DejaVu Sans
  if (format_ == FigureFormat::Svg) {
    AddSvgText(at, owned, size, alignX, alignY * capital, vertical, bold, whole);
    return;
  }
  cairo_text_extents_t extents;
  cairo_text_extents(context, owned.c_str(), &extents);
  cairo_save(context);
  cairo_translate(context, at.x, at.y);
  if (vertical) cairo_rotate(context, -std::numbers::pi / 2);
  cairo_move_to(context, -alignX * extents.x_advance, alignY * capital);
  cairo_show_text(context, owned.c_str());
  cairo_new_path(context);
  cairo_restore(context);
}

void Canvas::AddSvgText(Point at, const std::string& text, double size, double alignX,
                        double baseline, bool vertical, bool bold, std::string_view whole) {
  const char* anchor = alignX == 0 ? "" : alignX == 1 ? " text-anchor=\"end\"" : " text-anchor=\"middle\"";
  std::string& out = svgText_;
  out += "<text";
  if (vertical) {
    out += " transform=\"translate(" + SvgNumber(at.x) + "," + SvgNumber(at.y) +
           ") rotate(-90)\" x=\"0\" y=\"" + SvgNumber(baseline) + "\"";
  } else {
    out += " x=\"" + SvgNumber(at.x) + "\" y=\"" + SvgNumber(at.y + baseline) + "\"";
  }
  out += " font-size=\"" + SvgNumber(size) + "\"";
  if (bold) out += " font-weight=\"bold\"";
  out += anchor;
  out += " fill=\"rgb(" + SvgNumber(100 * colour_.red) + "%," + SvgNumber(100 * colour_.green) +
         "%," + SvgNumber(100 * colour_.blue) + "%)\"";
  if (alpha_ != 1) out += " fill-opacity=\"" + SvgNumber(alpha_) + "\"";
  out += ">";
  if (!whole.empty()) out += "<title>" + XmlEscaped(WellFormed(whole)) + "</title>";
  out += XmlEscaped(text) + "</text>\n";
}

double Canvas::TextWidth(std::string_view text, double size, bool bold) {
  SelectFont(size, bold);
  const std::string owned = WellFormed(text);
  cairo_text_extents_t extents;
  cairo_text_extents(context_.get(), owned.c_str(), &extents);
  return extents.x_advance;
}

std::string Canvas::Shortened(std::string_view text, double size, double width) {
  if (TextWidth(text, size) <= width) return std::string(text);
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // The places of a cut: before the first byte of each UTF-8 character and
  // at the end; keeping k characters keeps the first (k + 1) / 2 and the
  // last k / 2.
  std::vector<std::size_t> cuts = {0};
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  const std::size_t characters = cuts.size();
  cuts.push_back(text.size());
  auto cut = [&](std::size_t kept) {
    return std::string(text.substr(0, cuts[(kept + 1) / 2]))
        .append(kEllipsis)
        .append(text.substr(cuts[characters - kept / 2]));
  };
  auto fits = [&](std::size_t kept) { return TextWidth(cut(kept), size) <= width; };
  // The most characters that fit, as the width grows with what is kept:
  // found by doubling what is kept, then halving the range, so each text
  // measured is at most twice as long as the answer, and a few dozen are
  // measured.
  std::size_t fitting = 0, tooLong = 1;
  while (tooLong < characters && fits(tooLong)) {
    fitting = tooLong;
    tooLong = std::min(characters, 2 * tooLong);
  }
  tooLong = std::min(tooLong, characters);
  while (tooLong - fitting > 1) {
    const std::size_t middle = fitting + (tooLong - fitting) / 2;
    (fits(middle) ? fitting : tooLong) = middle;
  }
  return cut(fitting);
}

}  // namespace vantrel
