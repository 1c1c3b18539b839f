/*
 * Turns a rarefaction curve into file texts and hands them over to be written as one set. The
 * extension of the path picks the format: JSON gives a single document, a delimited format gives
 * the population table, the pooled table and a provenance file. Both routes take their columns
 * from CurveTablesOf at the sizes of CurveSizes, so they carry the same values. products.curve is
 * dereferenced without a test, so the products must hold a curve.
 */
#include "report/CurveExport.h"

#include "base/OutputText.h"
#include "report/ResultTables.h"
#include "report/TableExport.h"

namespace vantrel {
namespace {

// Rows [first, first + count) of a column as a JSON array, appended to text.
void AppendJsonArray(std::string& text, const Column& column, std::size_t first, std::size_t count) {
  text += '[';
  for (std::size_t row = first; row < first + count; ++row) {
    if (row > first) text += ", ";
    AppendJsonCell(text, column.cells[row]);
  }
  text += ']';
}

// A member "name": [rows first .. first + count - 1 of the column], appended.
void AppendJsonMember(std::string& text, const Column& column, std::size_t first, std::size_t count) {
  AppendJsonString(text, column.name);
  text += ": ";
  AppendJsonArray(text, column, first, count);
}

}  // namespace

std::string PooledCurvePath(const std::string& path) { return BesidePath(path, ".pooled"); }

std::string CurveJson(const RunProducts& products, std::optional<int32_t> points) {
  const RarefactionCurve& curve = *products.curve;
  const CurveTables tables = CurveTablesOf(curve, CurveSizes(curve.LargestSize, points));
  const std::size_t sizes = tables.pooled.Rows();
  const std::vector<Column>& pooled = tables.pooled.columns;  // g, then the values
  std::string text = "  ";
  AppendJsonMember(text, pooled[0], 0, sizes);
  text += ",\n  \"populations\": [";
  // The population table's columns: the population, g, then the values.
  const std::vector<Column>& columns = tables.populations.columns;
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    text += p > 1 ? ",\n    {" : "\n    {";
    AppendJsonString(text, columns[0].name);
    text += ": ";
    AppendJsonString(text, curve.Populations[p].Name);
    // Starts at 2: the name stands once per object and g once for the whole document.
    for (std::size_t c = 2; c < columns.size(); ++c) {
      text += ", ";
      // The table holds one block of sizes rows per population. With 3 sizes, population 2 takes
      // rows 3 to 5.
      AppendJsonMember(text, columns[c], (p - 1) * sizes, sizes);
    }
    text += '}';
  }
  // Without populations the bracket opened above closes at once, giving an empty array on one
  // line.
  text += curve.Populations.size() > 1 ? "\n  ],\n  \"pooled\": {" : "],\n  \"pooled\": {";
  for (std::size_t c = 1; c < pooled.size(); ++c) {
    if (c > 1) text += ", ";
    AppendJsonMember(text, pooled[c], 0, sizes);
  }
  text += "},\n";
  // The text is a run of members ending in a comma, not a document, so RunJson must put another
  // member after it.
  return RunJson(products, text);
}

std::vector<FileText> CurveFiles(const RunProducts& products, const std::string& path,
                                 std::optional<int32_t> points) {
  const TableFileFormat format = RequiredTableFileFormat(path, "curve");
  if (format == TableFileFormat::Json) return {{path, CurveJson(products, points)}};
  const char separator = SeparatorOf(format);
  const RarefactionCurve& curve = *products.curve;
  const CurveTables tables = CurveTablesOf(curve, CurveSizes(curve.LargestSize, points));
  return {{path, DelimitedText(tables.populations, separator)},
          {PooledCurvePath(path), DelimitedText(tables.pooled, separator)},
          {ProvenancePath(path), RunJson(products, "")}};
}

void WriteCurve(const RunProducts& products, const std::string& path, std::optional<int32_t> points) {
  // The texts are complete before writing starts, so a failure while building them touches no
  // file.
  WriteFilesWhole(CurveFiles(products, path, points));
}

std::vector<std::string> CurveOutput::Paths() const { return ExportFileNames(path_, ".pooled"); }

void CurveOutput::Write(const RunProducts& products, const OutputNotes& /*notes*/) const {
  WriteCurve(products, path_, points_);
}

}  // namespace vantrel
