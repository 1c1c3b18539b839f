#include "report/TableExport.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "base/Version.h"
#include "report/NumberText.h"

namespace vantrel {
namespace {

// A value's name in the table files and its text.
using NamedValues = std::vector<std::pair<std::string_view, std::string>>;

// The totals, in the order of the report.
NamedValues Totals(const Results& r) {
  return {{"NbAll", std::to_string(r.NbAll)},  {"NbPop", std::to_string(r.NbPop)},
          {"Tot", std::to_string(r.Tot)},      {"MeanN", ShortestText(r.MeanN)},
          {"HarmonicN", ShortestText(r.HarmonicN)}, {"hS", ShortestText(r.hS)},
          {"hT", ShortestText(r.hT)},          {"Gst", ShortestText(r.Gst)},
          {"RS", ShortestText(r.RS)},          {"RT", ShortestText(r.Pbt)},
          {"RST", ShortestText(r.RST)}};
}

// The columns of the population table, in the order of the report's
// columns. The standard error of Hk is the square root of VarHk rounded once
// to double.
struct PopulationColumn {
  const char* name;
  double (*value)(const Results& r, int32_t p);
};

constexpr PopulationColumn kPopulationColumns[] = {
    {"N", [](const Results& r, int32_t p) { return r.N[p]; }},
    {"NAll", [](const Results& r, int32_t p) { return r.NAll[p]; }},
    {"Hk", [](const Results& r, int32_t p) { return r.Hk[p]; }},
    {"VarHk", [](const Results& r, int32_t p) { return r.VarHk[p]; }},
    {"seHk",
     [](const Results& r, int32_t p) {
       if (r.VarHk[p] < 0) throw EInvalidOp();
       return std::sqrt(r.VarHk[p]);
     }},
    {"Pb", [](const Results& r, int32_t p) { return r.Pb[p]; }},
    {"DHs", [](const Results& r, int32_t p) { return r.DHs[p]; }},
    {"DHt", [](const Results& r, int32_t p) { return r.DHt[p]; }},
    {"DGst", [](const Results& r, int32_t p) { return r.DGst[p]; }},
    {"Ct", [](const Results& r, int32_t p) { return r.Ct[p]; }},
    {"Cs", [](const Results& r, int32_t p) { return r.Cs[p]; }},
    {"Cd", [](const Results& r, int32_t p) { return r.Cd[p]; }},
    {"Crt", [](const Results& r, int32_t p) { return r.Crt[p]; }},
    {"Crs", [](const Results& r, int32_t p) { return r.Crs[p]; }},
    {"Crd", [](const Results& r, int32_t p) { return r.Crd[p]; }},
};

NamedValues PopulationValues(const Results& r, int32_t p) {
  NamedValues values;
  for (const PopulationColumn& column : kPopulationColumns) {
    values.emplace_back(column.name, ShortestText(column.value(r, p)));
  }
  return values;
}

// A JSON object on one line: {"name": value, ...}, after any leading members.
std::string JsonObject(std::string members, const NamedValues& values) {
  for (const auto& [name, text] : values) {
    if (!members.empty()) members += ", ";
    members += JsonString(name) + ": " + text;
  }
  return "{" + members + "}";
}

// Joins the fields of one row of a delimited file.
std::string Row(const std::vector<std::string>& fields, char separator) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += separator;
    row += DelimitedField(fields[i], separator);
  }
  return row + '\n';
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

std::string TotalsPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + ".totals" + path.substr(dot);
}

std::string JsonText(const Results& results, const ExportContext& context) {
  std::string text = "{\n";
  text += "  \"vantrel\": " + JsonString(kVersion) + ",\n";
  text += "  \"input\": " + JsonString(context.inputName) + ",\n";
  text += "  \"rarefaction_size\": " + std::to_string(results.RarefactionSize) + ",\n";
  text += "  \"totals\": " + JsonObject("", Totals(results)) + ",\n";
  text += "  \"populations\": [";
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    text += p == 1 ? "\n    " : ",\n    ";
    text += JsonObject("\"name\": " + JsonString(results.PopulationNames[p]), PopulationValues(results, p));
  }
  text += results.NbPop > 0 ? "\n  ],\n" : "],\n";
  text += "  \"warnings\": [";
  for (std::size_t i = 0; i < context.warnings.size(); ++i) {
    text += i == 0 ? "\n    " : ",\n    ";
    text += JsonString(context.warnings[i]);
  }
  text += context.warnings.empty() ? "]\n" : "\n  ]\n";
  return text + "}\n";
}

std::string PopulationTableText(const Results& results, char separator) {
  std::vector<std::string> header = {"name"};
  for (const PopulationColumn& column : kPopulationColumns) header.emplace_back(column.name);
  std::string text = Row(header, separator);
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    std::vector<std::string> fields = {results.PopulationNames[p]};
    for (const auto& value : PopulationValues(results, p)) fields.push_back(value.second);
    text += Row(fields, separator);
  }
  return text;
}

std::string TotalsTableText(const Results& results, char separator) {
  std::string text = Row({"statistic", "value"}, separator);
  text += Row({"rarefaction_size", std::to_string(results.RarefactionSize)}, separator);
  for (const auto& [name, value] : Totals(results)) text += Row({std::string(name), value}, separator);
  return text;
}

std::vector<FileText> TableFiles(const Results& results, const std::string& path,
                                 const ExportContext& context) {
  const std::optional<TableFileFormat> format = TableFileFormatOf(path);
  if (!format) {
    throw EInOutError("Cannot write the file '" + path + "': a table file name ends in .json, .tsv or .csv",
                      EINVAL);
  }
  if (*format == TableFileFormat::Json) return {{path, JsonText(results, context)}};
  const char separator = *format == TableFileFormat::Tsv ? '\t' : ',';
  return {{path, PopulationTableText(results, separator)},
          {TotalsPath(path), TotalsTableText(results, separator)}};
}

void WriteTableFiles(const Results& results, const std::vector<std::string>& paths,
                     const ExportContext& context) {
  std::vector<FileText> files;
  for (const std::string& path : paths) {
    for (FileText& file : TableFiles(results, path, context)) files.push_back(std::move(file));
  }
  WriteFilesWhole(files);
}

}  // namespace vantrel
