// The escaping and the shapes of the texts that messages are made of.
#include "base/Shown.h"

#include <cstring>

#include "base/Utf8.h"

namespace vantrel {
namespace {

constexpr std::size_t kShownNameBytes = 60;
constexpr const char* kHexDigits = "0123456789ABCDEF";

// The code point of a well-formed sequence of `length` bytes.
char32_t CodePoint(std::string_view sequence) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t point = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
  for (std::size_t k = 1; k < sequence.size(); ++k) {
    point = (point << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
  }
  return point;
}

// A character a terminal acts on, one that reorders the text around it, or
// the byte-order mark, which shows as nothing.
bool IsCommanding(char32_t point) {
  return point < 0x20 || point == '\\' || (point >= 0x7F && point < 0xA0) || point == 0x061C ||
         point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF;
}

void AppendEscaped(std::string& shown, char32_t point, std::string_view sequence) {
  if (point >= 0xA0) {  // a direction control or the byte-order mark: its code point
    shown += "\\u{";
    for (int shift = 12; shift >= 0; shift -= 4) shown += kHexDigits[(point >> shift) & 15];
    shown += '}';
    return;
  }
  for (const char c : sequence) {
    const auto byte = static_cast<unsigned char>(c);
    shown.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 15]);
  }
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {  // not UTF-8: the byte itself
      AppendEscaped(shown, 0, text.substr(i, 1));
      ++i;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    const char32_t point = CodePoint(sequence);
    if (IsCommanding(point)) {
      AppendEscaped(shown, point, sequence);
    } else {
      shown.append(sequence);
    }
    i += length;
  }
  return shown;
}

// A text between two quote marks (appended, which also keeps GCC 12 from a
// false overlap warning on chained additions).
std::string Quoted(char mark, std::string_view text, std::string_view end = {}) {
  std::string quoted(1, mark);
  quoted.append(Escaped(text)).append(end);
  quoted += mark;
  return quoted;
}

std::string ShownPath(std::string_view path) { return Quoted('\'', path); }

std::string ShownName(std::string_view text) {
  std::size_t kept = std::min(text.size(), kShownNameBytes);
  while (kept > 0 && kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return Quoted('"', text.substr(0, kept), kept < text.size() ? "..." : "");
}

std::string PlaceText(std::string_view file, int64_t line, int64_t column) {
  std::string text = Escaped(file);
  if (line > 0) text.append(":").append(std::to_string(line));
  if (line > 0 && column > 0) text.append(":").append(std::to_string(column));
  return text;
}

std::string CannotText(std::string_view action, std::string_view path, int errorCode) {
  return CannotText(action, path, std::string_view(std::strerror(errorCode)));
}

std::string CannotText(std::string_view action, std::string_view path, std::string_view cause) {
  std::string text = "Cannot ";
  text.append(action).append(" ").append(ShownPath(path)).append(": ").append(cause);
  return text;
}

}  // namespace vantrel
