#include "report/CurveExport.h"

#include "base/Version.h"
#include "base/OutputText.h"
#include "report/TableExport.h"

namespace vantrel {
namespace {

// The text of one value: its number, or `missing` where it is undefined.
std::string ValueText(const CurveValue& value, const char* missing) {
  return value ? ShortestText(*value) : missing;
}

// A JSON array of the values for g = 1 .. n.
std::string JsonValues(const CurveValues& values) {
  std::string text = "[";
  for (std::size_t g = 1; g < values.size(); ++g) {
    if (g > 1) text += ", ";
    text += ValueText(values[g], "null");
  }
  return text + ']';
}

}  // namespace

std::string PooledCurvePath(const std::string& path) { return BesidePath(path, ".pooled"); }

std::string CurveJson(const RarefactionCurve& curve, const std::string& inputName) {
  std::string text = "{\"vantrel\": " + JsonString(kVersion) + ", \"input\": " + JsonString(inputName) +
                     ", \"g\": [";
  for (int32_t g = 1; g <= curve.LargestSize; ++g) {
    if (g > 1) text += ", ";
    text += std::to_string(g);
  }
  text += "],\n\"populations\": [";
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    const PopulationCurve& population = curve.Populations[p];
    text += p > 1 ? ",\n" : "\n";
    text += "{\"name\": " + JsonString(population.Name) + ", \"Pb\": " + JsonValues(population.Pb) +
            ", \"sePb\": " + JsonValues(population.SePb) +
            ", \"private\": " + JsonValues(population.Private) + "}";
  }
  text += "],\n\"pooled\": {\"RT\": " + JsonValues(curve.RT) + ", \"RS\": " + JsonValues(curve.RS) +
          ", \"RST\": " + JsonValues(curve.RST) + "}}\n";
  return text;
}

std::string CurveTable(const RarefactionCurve& curve, char separator) {
  std::string text = DelimitedRow({"population", "g", "Pb", "sePb", "private"}, separator);
  for (std::size_t p = 1; p < curve.Populations.size(); ++p) {
    const PopulationCurve& population = curve.Populations[p];
    for (int32_t g = 1; g <= curve.LargestSize; ++g) {
      text += DelimitedRow({NameCell(population.Name), std::to_string(g), ValueText(population.Pb[g], ""),
                   ValueText(population.SePb[g], ""), ValueText(population.Private[g], "")},
                  separator);
    }
  }
  return text;
}

std::string PooledCurveTable(const RarefactionCurve& curve, char separator) {
  std::string text = DelimitedRow({"g", "RT", "RS", "RST"}, separator);
  for (int32_t g = 1; g <= curve.LargestSize; ++g) {
    text += DelimitedRow({std::to_string(g), ValueText(curve.RT[g], ""), ValueText(curve.RS[g], ""),
                 ValueText(curve.RST[g], "")},
                separator);
  }
  return text;
}

std::vector<FileText> CurveFiles(const RarefactionCurve& curve, const std::string& path,
                                 const std::string& inputName) {
  const TableFileFormat format = RequiredTableFileFormat(path, "curve");
  if (format == TableFileFormat::Json) return {{path, CurveJson(curve, inputName)}};
  const char separator = SeparatorOf(format);
  return {{path, CurveTable(curve, separator)}, {PooledCurvePath(path), PooledCurveTable(curve, separator)}};
}

void WriteCurve(const RarefactionCurve& curve, const std::string& path, const std::string& inputName) {
  WriteFilesWhole(CurveFiles(curve, path, inputName));
}

std::vector<std::string> CurveOutput::Paths() const { return ExportFileNames(path_, ".pooled"); }

void CurveOutput::Write(const RunProducts& products, const OutputNotes& /*notes*/) const {
  WriteCurve(*products.curve, path_, products.inputName);
}

}  // namespace vantrel
