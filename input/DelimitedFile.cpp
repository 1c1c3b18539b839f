// The delimited table reader: records and fields with their places, the
// separator of the header row, counts checked against the native number
// grammar, names given once, the all-zero warnings and the default
// rarefaction size. The whole file is in memory; the counts are gathered
// row by row and then stored allele by allele.
#include "input/DelimitedFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "base/Arithmetic.h"
#include "base/Errors.h"
#include "base/OutputText.h"
#include "base/Shown.h"
#include "base/TextMarks.h"
#include "base/Utf8.h"
#include "base/MemoryGuard.h"
#include "base/OthersNamed.h"
#include "input/InputFile.h"

namespace vantrel {
namespace {


struct Place {
  int64_t line = 1, column = 1;
};

struct Cell {
  std::string text;
  Place place;
};

// The records of the table, field by field, with the place of each field.
class Records {
 public:
  Records(std::string_view data, const std::string& name, char separator)
      : data_(data), name_(name), separator_(separator) {}

  bool AtEnd() const { return position_ == data_.size(); }

  // Reads the record that starts here; end is where it stops, before its
  // line end.
  void Next(std::vector<Cell>& cells, Place& end) {
    cells.clear();
    for (;;) {
      cells.push_back({"", place_});
      Cell& cell = cells.back();
      if (Peek() == '"') {
        Quoted(cell);
      } else {
        while (!AtEnd() && Peek() != separator_ && !AtLineEnd()) {
          cell.text += Peek();
          Advance();
        }
      }
      if (!AtEnd() && Peek() == separator_) {
        Advance();
        continue;
      }
      end = place_;
      if (!AtEnd()) SkipLineEnd();
      return;
    }
  }

  [[noreturn]] void Fail(const Place& place, const std::string& message) const {
    throw EMalformedInput(PlaceText(name_, place.line, place.column) + ": " + message);
  }

 private:
  char Peek() const { return data_[position_]; }
  bool AtLineEnd() const { return Peek() == '\n' || Peek() == '\r'; }
  void Advance() {
    // A UTF-8 continuation byte does not start a character.
    if ((static_cast<unsigned char>(data_[position_++]) & 0xC0) != 0x80) ++place_.column;
  }
  // CR LF, CR alone or LF alone.
  void SkipLineEnd() {
    if (data_[position_++] == '\r' && !AtEnd() && Peek() == '\n') ++position_;
    ++place_.line;
    place_.column = 1;
  }

  // A field in quotes: "" stands for one quote; separators and line ends
  // inside are part of the text. The closing quote ends the field.
  void Quoted(Cell& cell) {
    Advance();
    for (;;) {
      if (AtEnd()) Fail(cell.place, "the quote that opens this field is never closed");
      if (Peek() == '"') {
        Advance();
        if (AtEnd() || Peek() != '"') break;
      } else if (AtLineEnd()) {
        const std::size_t start = position_;
        SkipLineEnd();
        cell.text.append(data_.substr(start, position_ - start));
        continue;
      }
      cell.text += Peek();
      Advance();
    }
    if (!AtEnd() && Peek() != separator_ && !AtLineEnd()) {
      Fail(place_, ShownName(std::string(1, Peek())) + " follows the closing quote of the field " +
                       ShownName(cell.text) + " instead of a separator or a line end");
    }
  }

  std::string_view data_;
  const std::string& name_;
  char separator_;
  std::size_t position_ = 0;
  Place place_;
};

// The separator of the header row: the most frequent of comma, tab and
// semicolon outside quotes (comma first, then tab, on a tie).
char FindSeparator(std::string_view data, const std::string& name) {
  std::size_t comma = 0, tab = 0, semicolon = 0;
  bool quoted = false;
  for (char c : data) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    comma += c == ',';
    tab += c == '\t';
    semicolon += c == ';';
  }
  if (comma + tab + semicolon == 0) {
    throw EMalformedInput(PlaceText(name, 1, 1) +
                          ": the header row holds no comma, tab or semicolon between names");
  }
  if (comma >= tab && comma >= semicolon) return ',';
  return tab >= semicolon ? '\t' : ';';
}

// A count: a number of the native grammar with a digit before any exponent
// and no minus sign.
double CountOf(const Cell& cell, const std::string& population, const std::string& allele,
               const Records& records) {
  const std::string_view text = cell.text;
  auto fail = [&](const char* why) {
    records.Fail(cell.place, ShownName(text) + " for population " + ShownName(population) + ", allele " +
                                 ShownName(allele) + " is not a count" + why);
  };
  if (text.empty()) fail(" (the cell is empty)");
  if (text.front() == '-') fail(" (it is negative)");
  const std::string_view digits = text.substr(0, text.find_first_of("eE"));
  const char* why = text.find(',') == std::string_view::npos ? "" : " (the decimal separator is a point)";
  if (std::none_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    fail(why);
  }
  try {
    return ParseCount(text);
  } catch (const EMalformedInput&) {
    fail(why);
  } catch (const EMathError&) {
    fail(" (it is beyond the range of a double)");
  }
  return 0;
}

// Names of one kind (populations or alleles), each given once.
class Names {
 public:
  Names(const char* kind, const Records& records) : kind_(kind), records_(records) {
    names_.emplace_back();
  }
  void Add(const Cell& cell) {
    if (cell.text.empty()) records_.Fail(cell.place, std::string("empty ") + kind_ + " name");
    const auto [known, added] = places_.emplace(cell.text, cell.place);
    if (!added) {
      records_.Fail(cell.place, kind_ + std::string(" name ") + ShownName(cell.text) +
                                    " is given twice (first at " +
                                    std::to_string(known->second.line) + ":" +
                                    std::to_string(known->second.column) + ")");
    }
    names_.push_back(cell.text);
  }
  std::vector<std::string>& List() { return names_; }

 private:
  const char* kind_;
  const Records& records_;
  std::vector<std::string> names_;  // index 0 unused
  std::unordered_map<std::string, Place> places_;
};

// One warning for the rows or columns whose counts are all 0, naming the
// first and up to kNamedOthers more.
void WarnAllZero(InputTable& table, const std::string& name, const std::vector<Place>& places,
                 const std::vector<std::string>& names, const std::vector<bool>& zero,
                 const char* kind, const char* line, bool inColumn) {
  std::vector<std::size_t> found;
  for (std::size_t i = 1; i < zero.size(); ++i) {
    if (zero[i]) found.push_back(i);
  }
  if (found.empty()) return;
  const Place& at = places[found[0]];
  std::string text = PlaceText(name, at.line, inColumn ? at.column : 0) + ": " + kind + " " +
                     ShownName(names[found[0]]) + " has no counts: its " + line + " is all zeros";
  std::vector<std::string> others;
  for (std::size_t k = 1; k < found.size() && k <= kNamedOthers; ++k) {
    others.push_back(ShownName(names[found[k]]));
  }
  table.Warnings.push_back(text + SoDoMore(found.size() - 1, kind, others));
}

// One warning for the population names that are not UTF-8, naming the
// first: the JSON files give each of their stray bytes as the character of
// its number (base/OutputText.h, JsonString).
void WarnNotUtf8(InputTable& table, const std::string& name, const std::vector<Place>& places) {
  std::vector<std::size_t> found;
  for (std::size_t p = 1; p < table.PopulationNames.size(); ++p) {
    if (!IsUtf8(table.PopulationNames[p])) found.push_back(p);
  }
  if (found.empty()) return;
  std::string text = PlaceText(name, places[found[0]].line) + ": population name " +
                     ShownName(table.PopulationNames[found[0]]) +
                     " is not UTF-8: the JSON files give each byte of it that is not as the Latin-1 "
                     "character of that byte";
  if (found.size() > 1) text += " (and of " + std::to_string(found.size() - 1) + " more names)";
  table.Warnings.push_back(text);
}

// Sets the rarefaction size to the smallest sample size, each summed in
// allele order as the analysis sums it, rounded down so that no population
// holds fewer genes than n, and says so in a notice.
void UseSmallestSampleSize(InputTable& table, const std::string& name) {
  double smallest = 0;
  int32_t smallestPopulation = 0;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    double size = 0;
    for (int32_t a = 1; a <= table.NbAll; ++a) size = Store(Extended{size} + table.Counts[a][p]);
    if (p == 1 || size < smallest) {
      smallest = size;
      smallestPopulation = p;
    }
  }
  table.RarefactionSize = RoundToInt32(Floor(Extended{smallest}), "RarefactionSize");
  const auto index = static_cast<std::size_t>(smallestPopulation);
  table.Notices.push_back(name + ": rarefaction size " + std::to_string(table.RarefactionSize) +
                          ", the smallest population sample size (population " +
                          ShownName(table.PopulationNames[index]) + ", line " +
                          std::to_string(table.PopulationLines[index]) + ", " +
                          ShortestText(smallest) + " genes)");
}

// The text of the table: UTF-16 refused, a byte-order mark and the line
// ends at the end left out.
std::string_view TableText(std::string_view bytes, const std::string& name) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    throw EMalformedInput(PlaceText(name, 1, 1) +
                          ": the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\")");
  }
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return bytes;
}

// The cells of a table as the file lays them out: the header row's names
// of the columns, each following row's name and counts, with their places.
struct Grid {
  std::vector<std::string> columnNames, rowNames;  // index 0 unused
  std::vector<Place> columnPlaces, rowPlaces;      // likewise
  std::vector<double> values;                      // row by row
};

// Reads every record; rows hold populations, or alleles when transposed.
Grid ReadGrid(Records& records, bool transpose) {
  const char* rowKind = transpose ? "allele" : "population";
  const char* columnKind = transpose ? "population" : "allele";
  std::vector<Cell> cells;
  Place end;
  records.Next(cells, end);
  if (cells.size() < 2) records.Fail(end, "the header row names no " + std::string(columnKind));
  Grid grid;
  Names columnNames(columnKind, records);
  grid.columnPlaces.resize(1);
  for (std::size_t c = 1; c < cells.size(); ++c) {
    columnNames.Add(cells[c]);
    grid.columnPlaces.push_back(cells[c].place);
  }
  const std::size_t columns = cells.size() - 1;

  Names rowNames(rowKind, records);
  grid.rowPlaces.resize(1);
  while (!records.AtEnd()) {
    records.Next(cells, end);
    if (cells.size() == 1 && cells[0].text.empty()) records.Fail(end, "empty line in the table");
    rowNames.Add(cells[0]);
    grid.rowPlaces.push_back(cells[0].place);
    const std::string& rowName = rowNames.List().back();
    if (cells.size() > columns + 1) {
      records.Fail(cells[columns + 1].place,
                   ShownName(cells[columns + 1].text) + " for " + rowKind + " " + ShownName(rowName) +
                       " is beyond the header's " + std::to_string(columns) + " " + columnKind +
                       "s");
    }
    if (cells.size() < columns + 1) {
      const std::size_t given = cells.size() - 1;
      records.Fail(end, rowKind + std::string(" ") + ShownName(rowName) + " has " +
                            std::to_string(given) + (given == 1 ? " value" : " values") +
                            " where the header names " +
                            std::to_string(columns) + " " + columnKind + "s");
    }
    for (std::size_t c = 1; c <= columns; ++c) {
      const std::string& columnName = columnNames.List()[c];
      grid.values.push_back(transpose ? CountOf(cells[c], columnName, rowName, records)
                                      : CountOf(cells[c], rowName, columnName, records));
    }
  }
  if (std::max(grid.rowPlaces.size(), columns + 1) > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    records.Fail(end, "more rows or columns than a table can hold");
  }
  grid.columnNames = std::move(columnNames.List());
  grid.rowNames = std::move(rowNames.List());
  return grid;
}

// The table that a grid holds, with its names, its lines and the warnings
// of rows and columns that are all zeros.
InputTable TableOf(Grid& grid, bool transpose, const std::string& name) {
  const std::size_t rows = grid.rowPlaces.size() - 1, columns = grid.columnPlaces.size() - 1;
  InputTable table;
  table.NbPop = static_cast<int32_t>(transpose ? columns : rows);
  table.NbAll = static_cast<int32_t>(transpose ? rows : columns);
  if (table.NbPop <= 2) throw ETooFewPopulations();
  EnsureTableFits(table.NbAll, table.NbPop);
  table.Counts = Rtens4(static_cast<std::size_t>(table.NbAll) + 1,
                       static_cast<std::size_t>(table.NbPop) + 1);
  std::vector<bool> zeroRow(rows + 1, true), zeroColumn(columns + 1, true);
  for (std::size_t r = 1; r <= rows; ++r) {
    for (std::size_t c = 1; c <= columns; ++c) {
      const double count = grid.values[(r - 1) * columns + (c - 1)];
      (transpose ? table.Counts[r][c] : table.Counts[c][r]) = count;
      if (count != 0) zeroRow[r] = zeroColumn[c] = false;
    }
  }
  table.PopulationNames = std::move(transpose ? grid.columnNames : grid.rowNames);
  table.AlleleNames = std::move(transpose ? grid.rowNames : grid.columnNames);
  const auto& populationPlaces = transpose ? grid.columnPlaces : grid.rowPlaces;
  const auto& allelePlaces = transpose ? grid.rowPlaces : grid.columnPlaces;
  table.PopulationLines.push_back(0);
  for (std::size_t p = 1; p < populationPlaces.size(); ++p) {
    table.PopulationLines.push_back(populationPlaces[p].line);
  }
  // Populations, then alleles.
  WarnAllZero(table, name, populationPlaces, table.PopulationNames,
              transpose ? zeroColumn : zeroRow, "population", transpose ? "column" : "row",
              transpose);
  WarnAllZero(table, name, allelePlaces, table.AlleleNames, transpose ? zeroRow : zeroColumn,
              "allele", transpose ? "row" : "column", !transpose);
  WarnNotUtf8(table, name, populationPlaces);
  return table;
}

}  // namespace

InputTable ReadDelimitedBytes(std::string_view bytes, const std::string& name,
                              const ReadOptions& options) {
  const std::string_view data = TableText(bytes, name);
  const char separator = options.separator ? *options.separator : FindSeparator(data, name);
  Records records(data, name, separator);
  Grid grid = ReadGrid(records, options.transpose);
  InputTable table = TableOf(grid, options.transpose, name);
  if (options.rarefactionSize) {
    table.RarefactionSize = *options.rarefactionSize;
  } else {
    UseSmallestSampleSize(table, name);
  }
  return table;
}

}  // namespace vantrel
