// The results of a run as two tables of named columns, the one model that
// every table output renders (the JSON, TSV and CSV files, and any other
// front end's tables): the populations, one row each in input order, and
// the totals, one row per statistic of analysis/Statistics.h. The column
// names are made here and nowhere else (docs/table-export.md). A cell is a
// stored double, a whole number, a text, a truth value, or missing with the
// reason why; a row's `note` column gathers what its row needs said. Where
// a population holds fewer genes than n its Pb is undefined (the report
// keeps the stored value, the number of alleles of the whole table): here
// its Pb, Pb_se, Pb_private and Pb's intervals are missing, and the notes
// of RS and RST say that RS's mean includes such populations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/Output.h"

namespace vantrel {

// A value that is undefined, with why (for the `note` column).
struct MissingValue {
  std::string reason;
  bool operator==(const MissingValue&) const = default;
};

// One cell: exactly one of the five kinds.
class Cell {
 public:
  using Value = std::variant<double, int64_t, std::string, bool, MissingValue>;

  static Cell Number(double value) { return Cell(value); }
  static Cell Whole(int64_t value) { return Cell(value); }
  static Cell Text(std::string value) { return Cell(std::move(value)); }
  static Cell Truth(bool value) { return Cell(value); }
  static Cell Missing(std::string reason) { return Cell(MissingValue{std::move(reason)}); }

  const Value& value() const { return value_; }
  bool operator==(const Cell&) const = default;

 private:
  explicit Cell(Value value) : value_(std::move(value)) {}
  Value value_;
};

struct Column {
  std::string name;
  std::vector<Cell> cells;  // one per row
};

struct ResultTable {
  std::vector<Column> columns;
  std::size_t Rows() const { return columns.empty() ? 0 : columns.front().cells.size(); }
};

struct ResultTables {
  // population, then each statistic of kPopulationStatistics followed by
  // its companions: Pb_se and Pb_private after Pb (the rarefaction curve at
  // n, when the products hold it), and with a bootstrap <stat>_boot_se,
  // <stat>_boot_lower, <stat>_boot_upper, <stat>_boot_inside (whether the
  // estimate lies inside its interval); with a jackknife, for each total
  // it covers, <total>_jackknife_without (the total without this
  // population); last, note (the distinct reasons of the row's missing
  // cells, "; " between).
  ResultTable populations;
  // statistic, value, then as the products hold them jackknife_se,
  // jackknife_bias, boot_se, boot_lower, boot_upper, boot_inside; last,
  // note (the reasons of the row's missing cells, then the row's remark).
  ResultTable totals;
};

// The tables of one run's products. Raises EInvalidOp for a negative VarHk
// (whose square root is given), as the report does.
ResultTables ResultTablesOf(const RunProducts& products);

// The sizes g at which a curve is written: every g from 1 to the curve's
// largest size when there are at most `points` of them; else g = 1, every
// s-th g with s = ceil(largest / points), and the largest itself (at most
// points + 2 sizes; n is always among them where the curve reaches it).
// Without `points`, every g.
std::vector<int32_t> CurveSizes(int32_t largestSize, std::optional<int32_t> points);

// The rarefaction curve as two long tables, without notes: one row per
// population and subsample size g of `sizes` (population, g, Pb, Pb_se,
// Pb_private), and one row per g of the pooled values (g, RT, RS, RST); a
// value the curve does not define is missing.
struct CurveTables {
  ResultTable populations;
  ResultTable pooled;
};
CurveTables CurveTablesOf(const RarefactionCurve& curve, const std::vector<int32_t>& sizes);

}  // namespace vantrel
