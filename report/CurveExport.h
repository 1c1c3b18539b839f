// The rarefaction curve as files: JSON, or a long table separated by tabs
// (TSV) or commas (CSV) with the pooled values in a second file, the
// columns of CurveTablesOf (report/ResultTables.h), at the sizes g of
// CurveSizes: every g up to kCurvePoints of them by default. Numbers
// are written in their shortest exact form; a value that the curve does
// not define is null in JSON and an empty cell in a table. Files are
// written whole or not at all (base/WholeFiles.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Output.h"
#include "base/WholeFiles.h"

namespace vantrel {

// How many sizes g a curve file holds, about, unless more are asked for: a
// table whose n is in the millions would otherwise give a file of hundreds
// of megabytes.
constexpr int32_t kCurvePoints = 1000;

// The file of the pooled values beside a table: ".pooled" before the
// extension ("curve.tsv" gives "curve.pooled.tsv").
std::string PooledCurvePath(const std::string& path);

// The curve of the products (report/ResultTables.h, CurveTablesOf) as
// JSON: {"vantrel": VERSION, "input": INPUT, "rarefaction_size": n,
//  "g": [1, ..., largest g], "populations": [{"population", "Pb", "Pb_se",
//  "Pb_private"}, ...] (each value an array over g), "pooled": {"RT", "RS",
//  "RST"}}, at the sizes g of CurveSizes(largest g, points).
std::string CurveJson(const RunProducts& products, std::optional<int32_t> points);

// The files that a curve file name stands for, in the format of its
// extension as for the table files (.json, .tsv, .csv): the JSON file, or
// the table (one row per population and g) and its pooled file (one row
// per g). Raises EInOutError for any other name.
std::vector<FileText> CurveFiles(const RunProducts& products, const std::string& path,
                                 std::optional<int32_t> points);

// Writes those files, all whole or none.
void WriteCurve(const RunProducts& products, const std::string& path, std::optional<int32_t> points);

// The curve files as an output of a run: the whole curve, written at the
// sizes of CurveSizes(largest g, points); without `points` at every g.
class CurveOutput final : public Output {
 public:
  CurveOutput(std::string path, std::optional<int32_t> points) : path_(std::move(path)), points_(points) {}
  OutputNeeds Needs() const override { return {CurveExtent::Whole, false, std::nullopt}; }
  void Write(const RunProducts& products, const OutputNotes& notes) const override;
  std::vector<std::string> Paths() const override;
  std::string Use() const override { return "the curve file"; }

 private:
  std::string path_;
  std::optional<int32_t> points_;
};

}  // namespace vantrel
