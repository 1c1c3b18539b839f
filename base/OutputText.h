// Text for the machine-readable outputs: numbers in the shortest decimal
// form that reads back (with strtod) to the very same double, and strings
// quoted for JSON and for delimited files. Independent of the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The shortest decimal text of a finite double that reads back to it
// exactly; "-0" for negative zero. Raises EInvalidOp for a non-finite value.
std::string ShortestText(double value);
// The same, appended to text, and a whole number's text appended.
void AppendShortestText(std::string& text, double value);
void AppendWholeText(std::string& text, int64_t value);

// A JSON string literal: quoted, with quotes, backslashes and control
// characters escaped; UTF-8 characters as they are; a byte that is not
// part of a UTF-8 character as the character of the same number (\u00XX,
// its Latin-1 reading), so the JSON is always valid and no byte is lost.
std::string JsonString(std::string_view text);
// The same, appended to quoted.
void AppendJsonString(std::string& quoted, std::string_view text);

// One field of a delimited file: as it is, unless it holds the separator, a
// quote, a CR or a LF, or is a name cell made safe (NameCell), in which case
// it is quoted with inner quotes doubled.
std::string DelimitedField(std::string_view text, char separator);

// A name (of a population, an allele) as a cell of a delimited file: a name
// beginning with "=", "+", "-", "@", a tab or a CR, which a spreadsheet
// opening the file would run as a formula, behind a single quote, which
// makes it text; any other name as it is. For names only: a number's cell
// ("-0.5") never goes through here.
std::string NameCell(std::string_view name);

// One row of a delimited file: its fields, each as DelimitedField writes
// it, between separators, and a LF.
std::string DelimitedRow(const std::vector<std::string>& fields, char separator);

}  // namespace vantrel
