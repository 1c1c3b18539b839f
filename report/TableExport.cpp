#include "report/TableExport.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "base/Shown.h"
#include "base/Version.h"
#include "analysis/Statistics.h"
#include "base/OutputText.h"

namespace vantrel {
namespace {

// A value's name in the table files and its text.
using NamedValues = std::vector<std::pair<std::string_view, std::string>>;

// A value that may be undefined (an interval with too few replicates).
std::string JsonNumber(double value) { return std::isnan(value) ? "null" : ShortestText(value); }
std::string CellNumber(double value) { return std::isnan(value) ? "" : ShortestText(value); }

// The totals, in the order of the report.
NamedValues Totals(const Results& r) {
  NamedValues values;
  for (const TotalStatistic& statistic : kTotalStatistics) {
    values.emplace_back(statistic.name, ShortestText(statistic.of(r)));
  }
  return values;
}

// One population's values, in the order of the report's columns.
NamedValues PopulationValues(const Results& r, int32_t p) {
  NamedValues values;
  for (const PopulationStatistic& statistic : kPopulationStatistics) {
    values.emplace_back(statistic.name, ShortestText(statistic.of(r, p)));
  }
  return values;
}

// The jackknife of a total, if it has one.
const JackknifeStatistic* JackknifeOf(const ExportContext& context, std::string_view name) {
  if (!context.jackknife) return nullptr;
  for (const JackknifeStatistic& statistic : *context.jackknife) {
    if (name == statistic.name) return &statistic;
  }
  return nullptr;
}

std::string IntervalJson(const BootstrapInterval& interval) {
  return "{\"se\": " + JsonNumber(interval.se) + ", \"lo\": " + JsonNumber(interval.lo) +
         ", \"hi\": " + JsonNumber(interval.hi) + "}";
}

std::string JackknifeJson(const JackknifeTotals& totals) {
  std::string text = "{\"totals\": {";
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const JackknifeStatistic& statistic = totals[i];
    text += (i ? ",\n      " : "\n      ") + JsonString(statistic.name) + ": {\"se\": " +
            ShortestText(statistic.se) + ", \"bias\": " + ShortestText(statistic.bias) +
            ", \"values\": [";
    for (std::size_t p = 0; p < statistic.without.size(); ++p) {
      text += (p ? ", " : "") + ShortestText(statistic.without[p]);
    }
    text += "]}";
  }
  return text + "\n    }}";
}

std::string BootstrapJson(const BootstrapSummary& summary) {
  std::string text = "{\"replicates\": " + std::to_string(summary.options.replicates) +
                     ", \"seed\": " + std::to_string(summary.options.seed) +
                     ", \"level\": " + ShortestText(summary.options.level) +
                     ", \"failed\": " + std::to_string(summary.failed) + ", \"failures\": {";
  bool first = true;
  for (const auto& [kind, count] : summary.failures) {
    text += (first ? "" : ", ") + JsonString(kind) + ": " + std::to_string(count);
    first = false;
  }
  text += "},\n    \"totals\": {";
  for (std::size_t i = 0; i < kTotalStatistics.size(); ++i) {
    text += (i ? ", " : "") + JsonString(kTotalStatistics[i].name) + ": " +
            IntervalJson(summary.totals[i]);
  }
  text += "},\n    \"populations\": [";
  for (std::size_t p = 0; p < summary.populations.size(); ++p) {
    text += p ? ",\n      {" : "\n      {";
    for (std::size_t i = 0; i < kPopulationStatistics.size(); ++i) {
      text += (i ? ", " : "") + JsonString(kPopulationStatistics[i].name) + ": " +
              IntervalJson(summary.populations[p][i]);
    }
    text += "}";
  }
  return text + "\n    ]}";
}

// The cells of an interval beside a value in a delimited file.
void AddIntervalCells(std::vector<std::string>& fields, const BootstrapInterval& interval) {
  for (double value : {interval.se, interval.lo, interval.hi}) fields.push_back(CellNumber(value));
}

// A JSON object on one line: {"name": value, ...}, after any leading members.
std::string JsonObject(std::string members, const NamedValues& values) {
  for (const auto& [name, text] : values) {
    if (!members.empty()) members += ", ";
    members += JsonString(name) + ": " + text;
  }
  return "{" + members + "}";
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
  return {path, BesidePath(path, infix)};
}

std::string TotalsPath(const std::string& path) { return BesidePath(path, ".totals"); }

std::string JsonText(const Results& results, const ExportContext& context) {
  std::string text = "{\n";
  text += "  \"vantrel\": " + JsonString(kVersion) + ",\n";
  text += "  \"input\": " + JsonString(context.inputName) + ",\n";
  text += "  \"rarefaction_size\": " + std::to_string(results.RarefactionSize) + ",\n";
  text += "  \"totals\": " + JsonObject("", Totals(results)) + ",\n";
  text += "  \"populations\": [";
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    text += p == 1 ? "\n    " : ",\n    ";
    NamedValues values = PopulationValues(results, p);
    if (context.curve) {
      // The curve's values at n, where it reaches n.
      const int32_t n = results.RarefactionSize;
      const PopulationCurve& curve = context.curve->Populations[p];
      auto atN = [&](const CurveValues& series) {
        return n >= 1 && n <= context.curve->LargestSize && series[n] ? ShortestText(*series[n]) : "null";
      };
      values.emplace_back("sePb", atN(curve.SePb));
      values.emplace_back("private", atN(curve.Private));
    }
    text += JsonObject("\"name\": " + JsonString(results.PopulationNames[p]), values);
  }
  text += results.NbPop > 0 ? "\n  ],\n" : "],\n";
  if (context.jackknife) text += "  \"jackknife\": " + JackknifeJson(*context.jackknife) + ",\n";
  if (context.bootstrap) text += "  \"bootstrap\": " + BootstrapJson(*context.bootstrap) + ",\n";
  text += "  \"warnings\": [";
  for (std::size_t i = 0; i < context.warnings.size(); ++i) {
    text += i == 0 ? "\n    " : ",\n    ";
    text += JsonString(context.warnings[i]);
  }
  text += context.warnings.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

std::string PopulationTableText(const Results& results, char separator,
                                const ExportContext& context) {
  const BootstrapSummary* bootstrap = context.bootstrap;
  std::vector<std::string> header = {"name"};
  for (const PopulationStatistic& statistic : kPopulationStatistics) {
    header.emplace_back(statistic.name);
    if (bootstrap) {
      for (const char* part : {"_se_boot", "_lo_boot", "_hi_boot"}) {
        header.push_back(std::string(statistic.name) + part);
      }
    }
  }
  std::string text = DelimitedRow(header, separator);
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    std::vector<std::string> fields = {NameCell(results.PopulationNames[p])};
    std::size_t i = 0;
    for (const auto& value : PopulationValues(results, p)) {
      fields.push_back(value.second);
      if (bootstrap) AddIntervalCells(fields, bootstrap->populations[p - 1][i++]);
    }
    text += DelimitedRow(fields, separator);
  }
  return text;
}

std::string TotalsTableText(const Results& results, char separator, const ExportContext& context) {
  std::vector<std::string> header = {"statistic", "value"};
  if (context.jackknife) header.insert(header.end(), {"se_jackknife", "bias_jackknife"});
  if (context.bootstrap) header.insert(header.end(), {"se_boot", "lo_boot", "hi_boot"});
  std::string text = DelimitedRow(header, separator);
  std::vector<std::string> size = {"rarefaction_size", std::to_string(results.RarefactionSize)};
  size.resize(header.size());
  text += DelimitedRow(size, separator);
  std::size_t i = 0;
  for (const auto& [name, value] : Totals(results)) {
    std::vector<std::string> fields = {std::string(name), value};
    if (context.jackknife) {
      const JackknifeStatistic* jackknife = JackknifeOf(context, name);
      fields.push_back(jackknife ? ShortestText(jackknife->se) : "");
      fields.push_back(jackknife ? ShortestText(jackknife->bias) : "");
    }
    if (context.bootstrap) AddIntervalCells(fields, context.bootstrap->totals[i]);
    ++i;
    text += DelimitedRow(fields, separator);
  }
  return text;
}

std::vector<FileText> TableFiles(const Results& results, const std::string& path,
                                 const ExportContext& context) {
  const TableFileFormat format = RequiredTableFileFormat(path, "table");
  if (format == TableFileFormat::Json) return {{path, JsonText(results, context)}};
  const char separator = SeparatorOf(format);
  return {{path, PopulationTableText(results, separator, context)},
          {TotalsPath(path), TotalsTableText(results, separator, context)}};
}

void WriteTableFiles(const Results& results, const std::vector<std::string>& paths,
                     const ExportContext& context) {
  std::vector<FileText> files;
  for (const std::string& path : paths) {
    for (FileText& file : TableFiles(results, path, context)) files.push_back(std::move(file));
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
  WriteTableFiles(products.results, paths_,
                  {products.inputName, products.warnings, products.jackknife ? &*products.jackknife : nullptr,
                   products.bootstrap ? &*products.bootstrap : nullptr,
                   products.curve ? &*products.curve : nullptr});
}

}  // namespace vantrel
