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

// How a format spells the cells that are not numbers.
struct CellSpelling {
  std::string (*text)(std::string_view);
  const char* yes;
  const char* no;
  const char* missing;
};

std::string CellText(const Cell& cell, const CellSpelling& spelling) {
  return std::visit(
      [&](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, double>) return ShortestText(value);
        if constexpr (std::is_same_v<T, int64_t>) return std::to_string(value);
        if constexpr (std::is_same_v<T, std::string>) return spelling.text(value);
        if constexpr (std::is_same_v<T, bool>) return value ? spelling.yes : spelling.no;
        if constexpr (std::is_same_v<T, MissingValue>) return spelling.missing;
      },
      cell.value());
}

// A cell of a delimited file: TRUE or FALSE as R writes them, a text as a
// name is written (NameCell), a missing value as an empty field.
std::string DelimitedCell(const Cell& cell) { return CellText(cell, {NameCell, "TRUE", "FALSE", ""}); }

// The rows of a table as JSON objects, one a line, in an array.
std::string JsonRows(const ResultTable& table) {
  std::string text = "[";
  for (std::size_t row = 0; row < table.Rows(); ++row) {
    text += row == 0 ? "\n    {" : ",\n    {";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const Column& column = table.columns[c];
      text += (c ? ", " : "") + JsonString(column.name) + ": " + JsonCell(column.cells[row]);
    }
    text += "}";
  }
  return text + (table.Rows() ? "\n  ]" : "]");
}

// The settings (the interval's kind, what the replicates drew from) and the
// failed replicates of a bootstrap.
std::string BootstrapJson(const BootstrapSummary& summary) {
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

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != end[i]) return false;
  }
  return true;
}

}  // namespace

std::string JsonCell(const Cell& cell) { return CellText(cell, {JsonString, "true", "false", "null"}); }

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

char SeparatorOf(TableFileFormat format) { return format == TableFileFormat::Tsv ? '\t' : ','; }

std::string BesidePath(const std::string& path, const std::string& infix) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return path + infix;
  return path.substr(0, dot) + infix + path.substr(dot);
}

std::vector<std::string> ExportFileNames(const std::string& path, const std::string& infix) {
  const std::optional<TableFileFormat> format = TableFileFormatOf(path);
  if (!format || *format == TableFileFormat::Json) return {path};
  return {path, BesidePath(path, infix), ProvenancePath(path)};
}

std::string ProvenancePath(const std::string& path) { return path + ".provenance.json"; }

std::string TotalsPath(const std::string& path) { return BesidePath(path, ".totals"); }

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
  text += products.warnings.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

std::string JsonText(const RunProducts& products) {
  const ResultTables tables = ResultTablesOf(products);
  return RunJson(products, "  \"populations\": " + JsonRows(tables.populations) + ",\n" +
                               "  \"totals\": " + JsonRows(tables.totals) + ",\n");
}

std::string DelimitedText(const ResultTable& table, char separator) {
  std::vector<std::string> fields;
  for (const Column& column : table.columns) fields.push_back(column.name);
  std::string text = DelimitedRow(fields, separator);
  for (std::size_t row = 0; row < table.Rows(); ++row) {
    fields.clear();
    for (const Column& column : table.columns) fields.push_back(DelimitedCell(column.cells[row]));
    text += DelimitedRow(fields, separator);
  }
  return text;
}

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
  WriteFilesWhole(files);
}

OutputNeeds TableOutput::Needs() const {
  return {CurveExtent::AtRarefactionSize, jackknife_, bootstrap_};
}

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
