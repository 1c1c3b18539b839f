// The shortest decimal text of a double, JSON strings and delimited fields.
#include "base/OutputText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/Errors.h"
#include "base/Utf8.h"

namespace vantrel {

std::string ShortestText(double value) {
  std::string text;
  AppendShortestText(text, value);
  return text;
}

void AppendShortestText(std::string& text, double value) {
  // Checked first because to_chars would write "inf" or "nan", which are not JSON numbers.
  if (!std::isfinite(value)) throw EInvalidOp();
  // The longest shortest form of a double takes 24 characters, as in "-2.2250738585072014e-308",
  // so 32 is enough.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw EInvalidOp();
  text.append(buffer, end);
}

void AppendWholeText(std::string& text, int64_t value) {
  char buffer[24];
  // An int64_t needs at most 20 characters with its sign, so the conversion cannot run out of room
  // and its error goes unchecked.
  text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string JsonString(std::string_view text) {
  std::string quoted;
  AppendJsonString(quoted, text);
  return quoted;
}

void AppendJsonString(std::string& quoted, std::string_view text) {
  quoted += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Zero when no well-formed character starts at i. Only that one byte is then escaped, and the
    // scan resumes at the next.
    const std::size_t length = Utf8SequenceLength(text, i);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || length == 0) {
      static const char* hex = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 15];
    } else {
      quoted.append(text.substr(i, length));
      // The loop's own ++i steps over the last byte of the character.
      i += length - 1;
    }
  }
  quoted += '"';
}

namespace {

// Whether text begins as a spreadsheet formula does.
bool BeginsAsAFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

}  // namespace

std::string NameCell(std::string_view name) {
  // Starts as one apostrophe or as nothing: "=A1" becomes "'=A1", while "A1" stays as it is.
  std::string cell(BeginsAsAFormula(name) ? 1 : 0, '\'');
  return cell.append(name);
}

std::string DelimitedField(std::string_view text, char separator) {
  // Recognises what NameCell produces by its apostrophe and the formula character after it, so
  // such a cell is quoted even without a separator inside.
  const bool safeName = text.starts_with('\'') && BeginsAsAFormula(text.substr(1));
  if (!safeName && text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string DelimitedRow(const std::vector<std::string>& fields, char separator) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Separators go only between fields, so an empty list gives a lone LF.
    if (i > 0) row += separator;
    row += DelimitedField(fields[i], separator);
  }
  return row + '\n';
}

}  // namespace vantrel
