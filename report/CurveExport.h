// The rarefaction curve as files: JSON, or a long table separated by tabs
// (TSV) or commas (CSV) with the pooled values in a second file. Numbers
// are written in their shortest exact form; a value that the curve does
// not define is null in JSON and an empty cell in a table. Files are
// written whole or not at all (base/WholeFiles.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CurveValues.h"
#include "analysis/Output.h"
#include "base/WholeFiles.h"

namespace vantrel {

// The file of the pooled values beside a table: ".pooled" before the
// extension ("curve.tsv" gives "curve.pooled.tsv").
std::string PooledCurvePath(const std::string& path);

// {"vantrel": VERSION, "input": INPUT, "g": [1, ..., n],
//  "populations": [{"name", "Pb", "sePb", "private"}, ...],
//  "pooled": {"RT", "RS", "RST"}}
std::string CurveJson(const RarefactionCurve& curve, const std::string& inputName);
// One row per population and g: population, g, Pb, sePb, private.
std::string CurveTable(const RarefactionCurve& curve, char separator);
// One row per g: g, RT, RS, RST.
std::string PooledCurveTable(const RarefactionCurve& curve, char separator);

// The files that a curve file name stands for, in the format of its
// extension as for the table files (.json, .tsv, .csv): the JSON file, or
// the table and its pooled file. Raises EInOutError for any other name.
std::vector<FileText> CurveFiles(const RarefactionCurve& curve, const std::string& path,
                                 const std::string& inputName);

// Writes those files, all whole or none.
void WriteCurve(const RarefactionCurve& curve, const std::string& path, const std::string& inputName);

// The curve files as an output of a run: the whole curve.
class CurveOutput final : public Output {
 public:
  explicit CurveOutput(std::string path) : path_(std::move(path)) {}
  OutputNeeds Needs() const override { return {CurveExtent::Whole, false, std::nullopt}; }
  void Write(const RunProducts& products, const OutputNotes& notes) const override;
  std::vector<std::string> Paths() const override;
  std::string Use() const override { return "the curve file"; }

 private:
  std::string path_;
};

}  // namespace vantrel
