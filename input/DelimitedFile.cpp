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
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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
    SkipBlanks();
    for (;;) {
      cells.push_back({"", place_});
      Cell& cell = cells.back();
      if (!AtEnd() && Peek() == '"') {
        Quoted(cell);
      } else {
        while (!AtEnd() && !AtSeparator() && !AtLineEnd()) {
          cell.text += Peek();
          Advance();
        }
      }
      if (!AtEnd() && AtSeparator()) {
        Advance();
        SkipBlanks();
        if (separator_ != kWhitespace || (!AtEnd() && !AtLineEnd())) continue;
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
  bool AtSeparator() const {
    return separator_ == kWhitespace ? Peek() == ' ' || Peek() == '\t' : Peek() == separator_;
  }
  // Between whitespace-separated fields, and before the first, any run of
  // spaces and tabs is one separator.
  void SkipBlanks() {
    while (separator_ == kWhitespace && !AtEnd() && AtSeparator()) Advance();
  }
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
    if (!AtEnd() && !AtSeparator() && !AtLineEnd()) {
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
// semicolon outside quotes (comma first, then tab, on a tie); where there is
// none, runs of spaces (R's write.table) when they part the header's names.
char FindSeparator(std::string_view data, const std::string& name) {
  std::size_t comma = 0, tab = 0, semicolon = 0, spaces = 0;
  bool quoted = false, named = false;
  for (char c : data) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    comma += c == ',';
    tab += c == '\t';
    semicolon += c == ';';
    spaces += named && c == ' ';
    named = named || c != ' ';
  }
  if (comma + tab + semicolon == 0) {
    if (spaces > 0) return kWhitespace;
    throw EMalformedInput(PlaceText(name, 1, 1) +
                          ": the header row holds no comma, tab, semicolon or space between names");
  }
  if (comma >= tab && comma >= semicolon) return ',';
  return tab >= semicolon ? '\t' : ';';
}

bool IsNumber(std::string_view text) {
  try {
    ParseCount(text);
    return !text.empty();
  } catch (const Exception&) {
    return false;
  }
}

// The counts of a table, read with the native number grammar: a digit
// before any exponent and no minus sign. Where the separator is a
// semicolon the decimal mark may be a comma (write.csv2), one mark for the
// whole table, so that a point among decimal commas (a thousands separator)
// is refused. Remembers the first count that is not whole.
class CountReader {
 public:
  CountReader(const Records& records, char separator)
      : records_(records), decimalComma_(separator == ';') {}

  double Read(const Cell& cell, const std::string& population, const std::string& allele) {
    std::string text = cell.text;
    auto fail = [&](const std::string& why) {
      records_.Fail(cell.place, ShownName(cell.text) + " for population " + ShownName(population) +
                                    ", allele " + ShownName(allele) + " is not a count" + why);
    };
    if (text.empty()) fail(" (the cell is empty)");
    if (text.front() == '-') fail(" (it is negative)");
    std::string why = text.find(',') == std::string::npos ? "" : " (the decimal separator is a point)";
    if (decimalComma_) why = DecimalMark(text, cell.place);
    if (!why.empty()) fail(why);
    const std::string_view digits = std::string_view(text).substr(0, text.find_first_of("eE"));
    if (std::none_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      fail("");
    }
    double count = 0;
    try {
      count = ParseCount(text);
    } catch (const EMalformedInput&) {
      fail("");
    } catch (const EMathError&) {
      fail(" (it is beyond the range of a double)");
    }
    if (count != std::floor(count) && fractions_++ == 0) {
      firstFraction_ = cell;
      fractionPopulation_ = population;
      fractionAllele_ = allele;
    }
    return count;
  }

  // The warning of the counts that are not whole, when there are any.
  void WarnOfFractions(InputTable& table, const std::string& name) const {
    if (fractions_ == 0) return;
    std::string text = PlaceText(name, firstFraction_.place.line, firstFraction_.place.column) + ": " +
                       ShownName(firstFraction_.text) + " for population " +
                       ShownName(fractionPopulation_) + ", allele " + ShownName(fractionAllele_) +
                       " is not a whole number";
    if (fractions_ == 2) text += ", nor is 1 more count";
    if (fractions_ > 2) text += ", nor are " + std::to_string(fractions_ - 1) + " more counts";
    table.Warnings.push_back(text +
                             ": rarefaction and the bootstrap take counts of genes, and read "
                             "cover, percentages or densities as if they were");
  }

 private:
  // Turns a decimal comma into a point; the reason for refusing the text
  // when it mixes marks, or uses the other mark than the table's first.
  std::string DecimalMark(std::string& text, const Place& place) {
    const bool comma = text.find(',') != std::string::npos, point = text.find('.') != std::string::npos;
    if (comma && point) return " (a thousands separator is not read)";
    if (!comma && !point) return "";
    if (!mark_) mark_ = std::pair{comma ? ',' : '.', place};
    const auto& [mark, at] = *mark_;
    if ((mark == ',') != comma) {
      return std::string(" (the table's decimal mark is a ") + (mark == ',' ? "comma" : "point") +
             ", as at " + std::to_string(at.line) + ":" + std::to_string(at.column) +
             (mark == ',' ? "; a thousands separator is not read)" : ")");
    }
    std::replace(text.begin(), text.end(), ',', '.');
    return "";
  }

  const Records& records_;
  bool decimalComma_;
  std::optional<std::pair<char, Place>> mark_;
  std::size_t fractions_ = 0;
  Cell firstFraction_;
  std::string fractionPopulation_, fractionAllele_;
};

// Names of one kind (populations or alleles), each given once. A name
// given twice that is a number adds the hint, when there is one.
class Names {
 public:
  Names(const char* kind, const Records& records, std::string hint = "")
      : kind_(kind), records_(records), hint_(std::move(hint)) {
    names_.emplace_back();
  }
  void Add(const Cell& cell) {
    if (cell.text.empty()) records_.Fail(cell.place, std::string("empty ") + kind_ + " name");
    const auto [known, added] = places_.emplace(cell.text, cell.place);
    if (!added) {
      records_.Fail(cell.place, kind_ + std::string(" name ") + ShownName(cell.text) +
                                    " is given twice (first at " +
                                    std::to_string(known->second.line) + ":" +
                                    std::to_string(known->second.column) + ")" +
                                    (IsNumber(cell.text) ? hint_ : ""));
    }
    names_.push_back(cell.text);
  }
  // The place where the name was first given, or null.
  const Place* Find(const std::string& text) const {
    const auto found = places_.find(text);
    return found == places_.end() ? nullptr : &found->second;
  }
  std::vector<std::string>& List() { return names_; }

 private:
  const char* kind_;
  const Records& records_;
  std::string hint_;
  std::vector<std::string> names_;  // index 0 unused
  std::unordered_map<std::string, Place> places_;
};

// One warning for the alleles whose counts are all 0 (a row or a column
// of the file), naming the first and up to kNamedOthers more.
void WarnAllZero(InputTable& table, const std::string& name, const std::vector<Place>& places,
                 const std::vector<std::string>& names, const std::vector<bool>& zero,
                 const char* line, bool inColumn) {
  const std::string kind = "allele";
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

// Each population's sample size, its counts summed in allele order as the
// analysis sums them (index 0 unused); with rows and columns swapped, each
// allele's total instead.
std::vector<double> SampleSizes(const InputTable& table, bool swapped = false) {
  const int32_t outer = swapped ? table.NbAll : table.NbPop, inner = swapped ? table.NbPop : table.NbAll;
  std::vector<double> sizes(static_cast<std::size_t>(outer) + 1, 0.0);
  for (int32_t o = 1; o <= outer; ++o) {
    double& size = sizes[static_cast<std::size_t>(o)];
    for (int32_t i = 1; i <= inner; ++i) size = Store(Extended{size} + (swapped ? table.Counts[o][i] : table.Counts[i][o]));
  }
  return sizes;
}

// Sets the rarefaction size to the smallest sample size, rounded down so
// that no population holds fewer genes than n, and says so in a notice.
void UseSmallestSampleSize(InputTable& table, const std::string& name) {
  const std::vector<double> sizes = SampleSizes(table);
  const auto smallest = std::min_element(sizes.begin() + 1, sizes.end());
  table.RarefactionSize = RoundToInt32(Floor(Extended{*smallest}), "RarefactionSize");
  const auto index = static_cast<std::size_t>(smallest - sizes.begin());
  table.Notices.push_back(name + ": rarefaction size " + std::to_string(table.RarefactionSize) +
                          ", the smallest population sample size (population " +
                          ShownName(table.PopulationNames[index]) + ", line " +
                          std::to_string(table.PopulationLines[index]) + ", " +
                          ShortestText(*smallest) + " genes)");
}

// Refuses a table with a population of no gene or of one, which gene
// diversity cannot take, naming the first (an empty one first) and saying
// what to do; suggests reading the table the other way round when every
// population would then hold two genes or more.
void CheckSampleSizes(const InputTable& table, const std::string& name, bool transposed) {
  const std::vector<double> sizes = SampleSizes(table);
  const auto empty = std::find(sizes.begin() + 1, sizes.end(), 0.0);
  const auto single = std::find(sizes.begin() + 1, sizes.end(), 1.0);
  const auto found = empty != sizes.end() ? empty : single;
  if (found == sizes.end()) return;
  const auto p = static_cast<std::size_t>(found - sizes.begin());
  std::string text = PlaceText(name, table.PopulationLines[p]) + ": population " +
                     ShownName(table.PopulationNames[p]) +
                     (*found == 0 ? " holds no genes" : " holds 1 gene") +
                     ": gene diversity needs two genes or more in every population; leave it out "
                     "of the table or pool it with another";
  const std::vector<double> swapped = SampleSizes(table, true);
  if (table.NbAll > 2 && std::all_of(swapped.begin() + 1, swapped.end(), [](double size) { return size >= 2; })) {
    text += std::string(". Read the other way round (") + (transposed ? "without --transpose" : "--transpose") +
            "), the table has every population with two genes or more";
  }
  const bool checkedFirst = table.RarefactionSize == (empty != sizes.end() ? 0 : 1);
  throw ETooFewGenes(text, checkedFirst ? RunOutcome::OutOfRange : RunOutcome::FloatingPoint);
}

// The text of the table: UTF-16 and spreadsheet files refused, a byte-order mark and the line
// ends at the end left out.
std::string_view TableText(std::string_view bytes, const std::string& name) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    throw EMalformedInput(PlaceText(name, 1, 1) +
                          ": the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\")");
  }
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    throw EMalformedInput(ShownPath(name) +
                          " is a spreadsheet file (.xlsx, .xls or .ods), not a table of text; "
                          "save the sheet as CSV and give that file");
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

// Refuses more rows or columns than a table can hold.
void CheckFits(const Records& records, const Grid& grid, const Place& end) {
  if (std::max(grid.rowPlaces.size(), grid.columnPlaces.size()) > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    records.Fail(end, "more rows or columns than a table can hold");
  }
}

// The header row, and whether the first column holds R's row names
// without a header of its own: an empty corner cell, or a header one cell
// shorter than the first row whose first name is not empty (write.table's
// default), which is then given an empty corner.
struct Header {
  std::vector<Cell> cells;
  Place end;  // where the header row ends
  bool emptyCorner = false;
};

Header ReadHeader(Records& records, const ReadOptions& options) {
  Header header;
  records.Next(header.cells, header.end);
  Place end;
  if (options.names == NamesColumn::None) return header;
  Records ahead = records;
  std::vector<Cell> first;
  if (!ahead.AtEnd()) ahead.Next(first, end);
  if (first.size() == header.cells.size() + 1 && !header.cells[0].text.empty()) header.cells.insert(header.cells.begin(), Cell{"", Place{}});
  header.emptyCorner = header.cells[0].text.empty();
  return header;
}

// Whether a table is long, one row per population, allele and count: asked
// for, or a header of three names (after R's row names) whose second column
// holds a name that is not a number, or without R's row names whose first
// column gives a name twice, which no table of populations by alleles
// does. Sets skip to the columns before the three (R's row names).
bool IsLong(const Records& records, const Header& header, const ReadOptions& options, std::size_t& skip) {
  skip = header.emptyCorner && header.cells.size() == 4 ? 1 : 0;
  if (options.longForm) return true;
  if (options.transpose || options.names == NamesColumn::None || header.cells.size() != 3 + skip ||
      header.cells[0].text.empty() != (skip == 1)) {
    return false;
  }
  Records ahead = records;
  std::vector<Cell> cells;
  Place end;
  std::unordered_map<std::string, int> seen;
  while (!ahead.AtEnd()) {
    ahead.Next(cells, end);
    if (cells.size() != 3 + skip) return false;
    if ((skip == 0 && !seen.emplace(cells[0].text, 0).second) || !IsNumber(cells[skip + 1].text)) return true;
  }
  return false;
}

// Reads every record of a table of populations by alleles; rows hold
// populations, or alleles when transposed. Without a names column each
// row is named by its number.
Grid ReadWide(Records& records, const Header& header, const ReadOptions& options, CountReader& counts,
              std::vector<std::string>& warnings, const std::string& name) {
  const char* rowKind = options.transpose ? "allele" : "population";
  const char* columnKind = options.transpose ? "population" : "allele";
  const bool named = options.names != NamesColumn::None;
  const std::size_t first = named ? 1 : 0;  // the first column of counts
  const std::vector<Cell>& cells0 = header.cells;
  if (cells0.size() < first + 1) records.Fail(header.end, "the header row names no " + std::string(columnKind));
  // A corner cell that heads a column of numbers: names or counts?
  const bool unsure = options.names == NamesColumn::Detect && !header.emptyCorner;
  const std::string settle = "the first column, headed " + (named ? ShownName(cells0[0].text) : "") +
                             ", is read as the " + rowKind + " names";
  Grid grid;
  Names columnNames(columnKind, records);
  grid.columnPlaces.resize(1);
  for (std::size_t c = first; c < cells0.size(); ++c) {
    columnNames.Add(cells0[c]);
    grid.columnPlaces.push_back(cells0[c].place);
  }
  const std::size_t columns = cells0.size() - first;

  Names rowNames(rowKind, records, unsure ? "; " + settle + ": give --names none if it holds counts" : "");
  grid.rowPlaces.resize(1);
  bool numbersOnly = true;
  std::vector<Cell> cells;
  Place end;
  while (!records.AtEnd()) {
    records.Next(cells, end);
    if (cells.size() == 1 && cells[0].text.empty()) records.Fail(end, "empty line in the table");
    if (named) {
      rowNames.Add(cells[0]);
      numbersOnly = numbersOnly && IsNumber(cells[0].text);
    } else {
      rowNames.Add({std::to_string(grid.rowPlaces.size()), cells[0].place});
    }
    grid.rowPlaces.push_back(cells[0].place);
    const std::string& rowName = rowNames.List().back();
    if (cells.size() > columns + first) {
      records.Fail(cells[columns + first].place,
                   ShownName(cells[columns + first].text) + " for " + rowKind + " " + ShownName(rowName) +
                       " is beyond the header's " + std::to_string(columns) + " " + columnKind + "s");
    }
    if (cells.size() < columns + first) {
      const std::size_t given = cells.size() - first;
      records.Fail(end, rowKind + std::string(" ") + ShownName(rowName) + " has " +
                            std::to_string(given) + (given == 1 ? " value" : " values") +
                            " where the header names " +
                            std::to_string(columns) + " " + columnKind + "s");
    }
    for (std::size_t c = 1; c <= columns; ++c) {
      const std::string& columnName = columnNames.List()[c];
      const Cell& cell = cells[c - 1 + first];
      grid.values.push_back(options.transpose ? counts.Read(cell, columnName, rowName)
                                              : counts.Read(cell, rowName, columnName));
    }
  }
  CheckFits(records, grid, end);
  if (unsure && numbersOnly && grid.rowPlaces.size() > 1) {
    warnings.push_back(PlaceText(name, 1, 1) + ": " + settle +
                       ", though it holds only numbers; give --names none if it holds counts, "
                       "or --names first to keep this reading");
  }
  grid.columnNames = std::move(columnNames.List());
  grid.rowNames = std::move(rowNames.List());
  return grid;
}

// Reads a long table: after skip columns, each row's population, allele
// and count. Populations and alleles come in the order they first appear;
// a pair that no row gives counts 0, a pair given twice is refused.
Grid ReadLong(Records& records, const Header& header, std::size_t skip, CountReader& counts) {
  if (header.cells.size() != skip + 3) {
    records.Fail(header.cells.back().place,
                 "a long table has three columns, population, allele and count, not " +
                     std::to_string(header.cells.size() - skip));
  }
  Names populations("population", records), alleles("allele", records);
  Grid grid;
  grid.rowPlaces.resize(1);
  grid.columnPlaces.resize(1);
  struct Entry {
    std::size_t population, allele;
    double count;
  };
  std::vector<Entry> entries;
  std::unordered_map<uint64_t, Place> pairs;
  std::unordered_map<std::string, std::size_t> populationIndex, alleleIndex;
  auto indexOf = [](std::unordered_map<std::string, std::size_t>& index, Names& names,
                    std::vector<Place>& places, const Cell& cell) {
    const auto [found, added] = index.emplace(cell.text, places.size());
    if (added) {
      names.Add(cell);
      places.push_back(cell.place);
    }
    return found->second;
  };
  std::vector<Cell> cells;
  Place end;
  while (!records.AtEnd()) {
    records.Next(cells, end);
    if (cells.size() == 1 && cells[0].text.empty()) records.Fail(end, "empty line in the table");
    if (cells.size() != skip + 3) {
      records.Fail(cells[0].place, "a row of a long table holds a population, an allele and a count, not " +
                                       std::to_string(cells.size() - skip) + " values");
    }
    const Cell &population = cells[skip], &allele = cells[skip + 1];
    const std::size_t p = indexOf(populationIndex, populations, grid.rowPlaces, population);
    const std::size_t a = indexOf(alleleIndex, alleles, grid.columnPlaces, allele);
    const auto [known, added] = pairs.emplace((static_cast<uint64_t>(p) << 32) | a, population.place);
    if (!added) {
      records.Fail(population.place, "population " + ShownName(population.text) + ", allele " +
                                         ShownName(allele.text) + " is given twice (first on line " +
                                         std::to_string(known->second.line) + ")");
    }
    entries.push_back({p, a, counts.Read(cells[skip + 2], population.text, allele.text)});
  }
  CheckFits(records, grid, end);
  const std::size_t columns = grid.columnPlaces.size() - 1;
  grid.values.assign((grid.rowPlaces.size() - 1) * columns, 0.0);
  for (const Entry& entry : entries) grid.values[(entry.population - 1) * columns + entry.allele - 1] = entry.count;
  grid.rowNames = std::move(populations.List());
  grid.columnNames = std::move(alleles.List());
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
  // A population without counts is refused later (CheckSampleSizes).
  WarnAllZero(table, name, allelePlaces, table.AlleleNames, transpose ? zeroRow : zeroColumn,
              transpose ? "row" : "column", !transpose);
  WarnNotUtf8(table, name, populationPlaces);
  return table;
}

}  // namespace

InputTable ReadDelimitedBytes(std::string_view bytes, const std::string& name,
                              const ReadOptions& options) {
  const std::string_view data = TableText(bytes, name);
  const char separator = options.separator ? *options.separator : FindSeparator(data, name);
  Records records(data, name, separator);
  CountReader counts(records, separator);
  const Header header = ReadHeader(records, options);
  std::vector<std::string> warnings;
  std::size_t skip = 0;
  const bool longForm = IsLong(records, header, options, skip);
  Grid grid = longForm ? ReadLong(records, header, skip, counts)
                       : ReadWide(records, header, options, counts, warnings, name);
  const bool transpose = options.transpose && !longForm;
  InputTable table = TableOf(grid, transpose, name);
  table.Warnings.insert(table.Warnings.begin(), warnings.begin(), warnings.end());
  counts.WarnOfFractions(table, name);
  if (options.rarefactionSize) {
    table.RarefactionSize = *options.rarefactionSize;
  } else {
    UseSmallestSampleSize(table, name);
  }
  CheckSampleSizes(table, name, transpose);
  return table;
}

}  // namespace vantrel
