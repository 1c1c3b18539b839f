/*
 * Renders the tables of a run as JSON or as tab- or comma-separated text and writes them to files.
 * The file name's extension picks the format: JSON holds everything in one document, while the
 * delimited formats spread it over a population table, a totals table and a provenance file. Cells
 * of both kinds pass through AppendCell, which takes the format's words from a CellSpelling, and
 * RunJson makes the run-level blocks for both. The texts for all names are built before the first
 * file is written, so a failure while rendering writes nothing.
 */
#include "report/TableExport.h"

#include <cctype>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/Errors.h"
#include "base/OutputText.h"
#include "base/Shown.h"
#include "base/Version.h"

namespace vantrel {
namespace {

// How a format spells the cells that are not numbers: a text appended as
// the format writes it (separator: a delimited file's), and the words for
// true, false and missing.
struct CellSpelling {
  // The separator matters only to the delimited spelling, which may have to quote a text
  // containing it; the JSON one ignores it.
  void (*text)(std::string&, std::string_view, char separator);
  const char* yes;
  const char* no;
  const char* missing;
};

// Visits the cell with one compile-time branch per kind. A kind added to Cell::Value without a
// branch here would still compile and print nothing, so the two must change together. Numbers and
// whole numbers are spelled alike in both formats.
void AppendCell(std::string& text, const Cell& cell, const CellSpelling& spelling, char separator) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, double>) AppendShortestText(text, value);
        if constexpr (std::is_same_v<T, int64_t>) AppendWholeText(text, value);
        if constexpr (std::is_same_v<T, std::string>) spelling.text(text, value, separator);
        if constexpr (std::is_same_v<T, bool>) text += value ? spelling.yes : spelling.no;
        if constexpr (std::is_same_v<T, MissingValue>) text += spelling.missing;
      },
      cell.value());
}

// A text of a delimited file, as a name is written (NameCell) and quoted
// where it must be (DelimitedField); any other cell's text never needs it.
void AppendDelimitedText(std::string& text, std::string_view value, char separator) {
  // Quoting comes last because it has to judge the characters that NameCell returns, not those of
  // the raw value.
  text += DelimitedField(NameCell(value), separator);
}

void AppendJsonText(std::string& text, std::string_view value, char /*separator*/) {
  AppendJsonString(text, value);
}

// TRUE or FALSE as R writes them, a missing value as an empty field.
constexpr CellSpelling kDelimited{AppendDelimitedText, "TRUE", "FALSE", ""};
// A missing value becomes null without its reason; the note member of the same row is where that
// can be read.
constexpr CellSpelling kJson{AppendJsonText, "true", "false", "null"};

// The rows of a table as JSON objects, one a line, in an array.
void AppendJsonRows(std::string& text, const ResultTable& table) {
  // The comma is written ahead of each row but the first, because JSON allows none after the last.
  // A table without rows gives "[]" on one line.
  text += '[';
  for (std::size_t row = 0; row < table.Rows(); ++row) {
    text += row == 0 ? "\n    {" : ",\n    {";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const Column& column = table.columns[c];
      if (c > 0) text += ", ";
      AppendJsonString(text, column.name);
      text += ": ";
      AppendJsonCell(text, column.cells[row]);
    }
    text += '}';
  }
  text += table.Rows() ? "\n  ]" : "]";
}

// The settings (the interval's kind, what the replicates drew from) and the
// failed replicates of a bootstrap.
std::string BootstrapJson(const BootstrapSummary& summary) {
  // The number used is derived, not stored: 1000 replicates with 3 failed give 997. The failures
  // object then splits the failed ones by kind, and is {} when there are none.
  std::string text = "{\"replicates\": " + std::to_string(summary.options.replicates) +
                     ", \"seed\": " + std::to_string(summary.options.seed) +
                     ", \"level\": " + ShortestText(summary.options.level) +
                     ", \"interval\": " + JsonString(NameOf(summary.options.interval)) +
                     ", \"resample\": " + JsonString(NameOf(summary.options.resample)) +
                     ", \"failed\": " + std::to_string(summary.failed) +
                     ", \"replicates_used\": " + std::to_string(summary.options.replicates - summary.failed) +
                     ", \"failures\": {";
  bool first = true;
  for (const auto& [kind, count] : summary.failures) {
    text += (first ? "" : ", ") + JsonString(kind) + ": " + std::to_string(count);
    first = false;
  }
  return text + "}}";
}

// Only text is folded to lower case, so end must already be lower case. The length test keeps the
// subtraction from wrapping, and the cast is needed because tolower is undefined for negative char
// values.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != end[i]) return false;
  }
  return true;
}

}  // namespace

// The comma only fills the separator parameter, which the JSON spelling does not use.
void AppendJsonCell(std::string& text, const Cell& cell) { AppendCell(text, cell, kJson, ','); }

// Case is ignored, so "OUT.TSV" is Tsv. Only the end of the name counts, making "a.csv.json" Json,
// and as no extension ends in another, the order of the list does not matter.
std::optional<TableFileFormat> TableFileFormatOf(const std::string& path) {
  for (const auto& [extension, format] : {std::pair{".json", TableFileFormat::Json},
                                          std::pair{".tsv", TableFileFormat::Tsv},
                                          std::pair{".csv", TableFileFormat::Csv}}) {
    if (EndsWithIgnoringCase(path, extension)) return format;
  }
  return std::nullopt;
}

TableFileFormat RequiredTableFileFormat(const std::string& path, const std::string& kind) {
  const std::optional<TableFileFormat> format = TableFileFormatOf(path);
  if (!format) {
    throw EInOutError(CannotText("write", path, "a " + kind + " file name ends in .json, .tsv or .csv"));
  }
  return *format;
}

// Every format but Tsv gives a comma, Json included, so callers deal with Json before asking.
char SeparatorOf(TableFileFormat format) { return format == TableFileFormat::Tsv ? '\t' : ','; }

// A dot counts only in the last part of the path: "runs.v2/out" with ".totals" becomes
// "runs.v2/out.totals", since a slash follows its last dot.
std::string BesidePath(const std::string& path, const std::string& infix) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return path + infix;
  return path.substr(0, dot) + infix + path.substr(dot);
}

// A name with no known extension stands for itself here and raises nothing, unlike in TableFiles,
// which refuses it.
std::vector<std::string> ExportFileNames(const std::string& path, const std::string& infix) {
  const std::optional<TableFileFormat> format = TableFileFormatOf(path);
  if (!format || *format == TableFileFormat::Json) return {path};
  return {path, BesidePath(path, infix), ProvenancePath(path)};
}

// The whole name is kept, extension included, so "out.tsv" and "out.csv" in one run get provenance
// files of their own.
std::string ProvenancePath(const std::string& path) { return path + ".provenance.json"; }

std::string TotalsPath(const std::string& path) { return BesidePath(path, ".totals"); }

// The warnings are always written and always last, which is why each block before them can end in
// a comma whether or not the tables or the bootstrap are there. The tables' text goes in as it
// stands, with no check of its form.
std::string RunJson(const RunProducts& products, const std::string& tables) {
  std::string arguments;
  for (const std::string& argument : products.arguments) {
    arguments += (arguments.empty() ? "" : ", ") + JsonString(argument);
  }
  std::string text = "{\n";
  text += "  \"provenance\": {\"program\": \"vantrel\", \"version\": " + JsonString(kVersion) +
          ", \"input\": " + JsonString(products.inputName) +
          ", \"input_sha256\": " + JsonString(products.inputSha256) + ", \"arguments\": [" + arguments +
          "], \"seed\": " + (products.bootstrap ? std::to_string(products.bootstrap->options.seed) : "null") +
          "},\n";
  text += "  \"rarefaction_size\": " + std::to_string(products.results.RarefactionSize) + ",\n";
  text += tables;
  if (products.bootstrap) text += "  \"bootstrap\": " + BootstrapJson(*products.bootstrap) + ",\n";
  text += "  \"warnings\": [";
  for (std::size_t i = 0; i < products.warnings.size(); ++i) {
    text += i == 0 ? "\n    " : ",\n    ";
    text += JsonString(products.warnings[i]);
  }
  // Without warnings the bracket closes on the same line, giving "warnings": [].
  text += products.warnings.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

// Builds only the two table members, indented to sit inside the object that RunJson opens. The
// comma added at the end is what RunJson needs before the members that follow.
std::string JsonText(const RunProducts& products) {
  const ResultTables tables = ResultTablesOf(products);
  std::string text = "  \"populations\": ";
  AppendJsonRows(text, tables.populations);
  text += ",\n  \"totals\": ";
  AppendJsonRows(text, tables.totals);
  return RunJson(products, text + ",\n");
}

// The header names go through DelimitedRow, and no line end is added after them here, so that is
// left to DelimitedRow. The rows below append straight to the text and end their own lines.
std::string DelimitedText(const ResultTable& table, char separator) {
  std::vector<std::string> names;
  for (const Column& column : table.columns) names.push_back(column.name);
  std::string text = DelimitedRow(names, separator);
  for (std::size_t row = 0; row < table.Rows(); ++row) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      // Written even when the neighbouring cell is missing and adds no text, so each row keeps the
      // same number of fields as there are columns.
      if (c > 0) text += separator;
      AppendCell(text, table.columns[c].cells[row], kDelimited, separator);
    }
    text += '\n';
  }
  return text;
}

// The name is checked before any table is built. JSON returns early because JsonText makes its own
// tables; the other formats share one ResultTables for both files and pass RunJson no table text,
// leaving only the run-level blocks.
std::vector<FileText> TableFiles(const RunProducts& products, const std::string& path) {
  const TableFileFormat format = RequiredTableFileFormat(path, "table");
  if (format == TableFileFormat::Json) return {{path, JsonText(products)}};
  const char separator = SeparatorOf(format);
  const ResultTables tables = ResultTablesOf(products);
  return {{path, DelimitedText(tables.populations, separator)},
          {TotalsPath(path), DelimitedText(tables.totals, separator)},
          {ProvenancePath(path), RunJson(products, "")}};
}

void WriteTableFiles(const RunProducts& products, const std::vector<std::string>& paths) {
  std::vector<FileText> files;
  for (const std::string& path : paths) {
    for (FileText& file : TableFiles(products, path)) files.push_back(std::move(file));
  }
  // One call for the files of all names together; a call per name would make only each name's
  // files whole or none, not the entire set.
  WriteFilesWhole(files);
}

// The curve is asked for at n alone, which is all that Pb_se and Pb_private read. The jackknife
// and bootstrap are passed on as the constructor received them.
OutputNeeds TableOutput::Needs() const {
  return {CurveExtent::AtRarefactionSize, jackknife_, bootstrap_};
}

// Must list the same files that TableFiles writes. The infix here repeats the one in TotalsPath,
// so a change to either has to be made in both. Two TSV names give six files, two JSON names two.
std::vector<std::string> TableOutput::Paths() const {
  std::vector<std::string> names;
  for (const std::string& path : paths_) {
    for (std::string& name : ExportFileNames(path, ".totals")) names.push_back(std::move(name));
  }
  return names;
}

void TableOutput::Write(const RunProducts& products, const OutputNotes& /*notes*/) const {
  WriteTableFiles(products, paths_);
}

}  // namespace vantrel
