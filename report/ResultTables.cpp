/*
 * Turns the products of one run into tables of named columns: the populations, the totals, and the
 * rarefaction curve at chosen sizes. Each table grows one column at a time in a TableBuilder,
 * which asks a function for the cell of every row index. A value that is undefined becomes a
 * missing cell with its reason, and the note column, formed last, gathers those reasons from the
 * columns before it. Table rows and the bootstrap and jackknife lists count from 0, while
 * populations in Results and in the curve count from 1, so the lambdas convert between the two.
 */
#include "report/ResultTables.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "analysis/Statistics.h"
#include "base/OutputText.h"

namespace vantrel {
namespace {

// Builds a table column by column, each column's cells from its row index.
class TableBuilder {
 public:
  // The row count is fixed here and every column gets exactly that many cells, which is what lets
  // ResultTable::Rows() read it from the first column alone.
  explicit TableBuilder(std::size_t rows) : rows_(rows) {}

  // Calls cellOf at once for each row in ascending order and does not keep it, so callers may
  // capture loop variables and other locals by reference.
  template <typename CellOf>  // Cell(std::size_t row)
  void Add(std::string name, const CellOf& cellOf) {
    Column column{std::move(name), {}};
    column.cells.reserve(rows_);
    for (std::size_t row = 0; row < rows_; ++row) column.cells.push_back(cellOf(row));
    table_.columns.push_back(std::move(column));
  }

  // The last column, `note`: the distinct reasons of the row's missing
  // cells, then the row's remark, if any (remarks[row], when there is one).
  ResultTable WithNotes(const std::vector<std::string>& remarks) && {
    // The note cells are computed before Add pushes their column, so this scan sees the earlier
    // columns and not the one being made. A column added after it would have its reasons left out.
    Add("note", [&](std::size_t row) {
      std::vector<std::string> parts;
      for (const Column& column : table_.columns) {
        const auto* missing = std::get_if<MissingValue>(&column.cells[row].value());
        // A reason is kept once, at its first column: when Pb and its four interval parts are
        // missing for the same reason, the note says it a single time.
        if (missing && std::find(parts.begin(), parts.end(), missing->reason) == parts.end()) {
          parts.push_back(missing->reason);
        }
      }
      // The remarks list may be shorter than the table; the population table passes an empty one.
      if (row < remarks.size() && !remarks[row].empty()) parts.push_back(remarks[row]);
      std::string note;
      // Reasons "a" and "b" become "a; b". A row with nothing to say gets an empty text, not a
      // missing cell.
      for (const std::string& part : parts) note += (note.empty() ? "" : "; ") + part;
      return Cell::Text(note);
    });
    return std::move(table_);
  }

  // Moves the table out, so the builder is spent afterwards; the && qualifier makes callers write
  // std::move to show it.
  ResultTable Table() && { return std::move(table_); }

 private:
  std::size_t rows_;
  ResultTable table_;
};

// The parts of a bootstrap interval: a number, or (inside) a truth value.
struct IntervalPart {
  const char* name;
  double BootstrapInterval::*value;  // none: whether the estimate is inside
};
constexpr IntervalPart kIntervalParts[] = {
    {"se", &BootstrapInterval::se},
    {"lower", &BootstrapInterval::lo},
    {"upper", &BootstrapInterval::hi},
    {"inside", nullptr},
};

// Why a part of an interval is undefined.
std::string IntervalGap(const BootstrapSummary& summary, const IntervalPart& part) {
  // The tests run from the widest cause to the narrowest. With 100 replicates of which 99 failed,
  // succeeded is 1, so a missing standard error is put down to having fewer than two; bounds and
  // the inside flag fall through to the last text.
  const int32_t succeeded = summary.options.replicates - summary.failed;
  if (succeeded == 0) return "no bootstrap replicate succeeded";
  if (part.value == &BootstrapInterval::se) return "fewer than two bootstrap replicates succeeded";
  return std::string("the ") + NameOf(summary.options.interval) +
         " interval is undefined here (the estimate lies beyond every replicate's value, or a run "
         "for the acceleration failed)";
}

// The inside flag is a bool and cannot be NaN itself, so the lower bound is tested in its place.
// Without that, an undefined interval would still claim a true or false.
Cell IntervalCell(const BootstrapSummary& summary, const BootstrapInterval& interval, const IntervalPart& part) {
  const double value = part.value ? interval.*part.value : interval.lo;
  if (std::isnan(value)) return Cell::Missing(IntervalGap(summary, part));
  return part.value ? Cell::Number(value) : Cell::Truth(interval.inside);
}

// Whether population p holds fewer genes than n: no sample of n genes can
// be drawn from it, so its rarefied richness (Pb, stored as the number of
// alleles of the whole table) and the curve's values at n are undefined.
bool SmallerThanN(const Results& r, int32_t p) { return r.N[p] < r.RarefactionSize; }

std::string SmallerThanNReason(const Results& r, int32_t p) {
  return "the population holds " + ShortestText(r.N[p]) + " genes, fewer than n = " +
         std::to_string(r.RarefactionSize);
}

// Why the rarefaction curve has no value at n for population p.
std::string CurveGap(const Results& r, int32_t p) {
  // The population's own shortfall is named first; otherwise the gap is put down to some
  // population. With n = 10, one holding 8 genes is told its own count, while one holding 12 gets
  // the general text.
  if (SmallerThanN(r, p)) return SmallerThanNReason(r, p);
  return "a population holds fewer genes than n = " + std::to_string(r.RarefactionSize);
}

// Pb_se and Pb_private: the curve's values at n.
void AddCurveColumns(TableBuilder& table, const Results& r, const RarefactionCurve& curve) {
  const int32_t n = r.RarefactionSize;
  for (const auto& [name, series] : {std::pair{"Pb_se", &PopulationCurve::SePb},
                                     std::pair{"Pb_private", &PopulationCurve::Private}}) {
    // The init-capture gives the lambda an ordinary copy of the member pointer, since C++17 does
    // not allow a structured binding to be captured.
    table.Add(name, [&, series = series](std::size_t row) {
      const int32_t p = static_cast<int32_t>(row) + 1;
      const CurveValues& values = curve.Populations[p].*series;
      // The range tests must come before values[n], which would otherwise be read outside the
      // curve; the last test asks whether the value at n is defined.
      const bool reached = n >= 1 && n <= curve.LargestSize && values[n];
      return reached ? Cell::Number(*values[n]) : Cell::Missing(CurveGap(r, p));
    });
  }
}

// Column order follows from the loop: each statistic, then its curve columns, then its four
// interval parts. The index i is also the second index into the bootstrap's populations, so those
// entries must keep the order of kPopulationStatistics.
ResultTable PopulationTable(const RunProducts& products) {
  const Results& r = products.results;
  TableBuilder table(static_cast<std::size_t>(r.NbPop));
  auto population = [](std::size_t row) { return static_cast<int32_t>(row) + 1; };
  table.Add("population", [&](std::size_t row) { return Cell::Text(r.PopulationNames[population(row)]); });
  for (std::size_t i = 0; i < kPopulationStatistics.size(); ++i) {
    const PopulationStatistic& statistic = kPopulationStatistics[i];
    const std::string name = statistic.name;
    // Pb and its intervals, where it is undefined, are missing.
    auto cell = [&](std::size_t row, const auto& defined) {
      // Decided before defined() runs, so the stored number never reaches the table. The interval
      // columns pass through here under the same statistic name, so Pb's intervals go missing with
      // this reason instead of one from IntervalGap.
      const int32_t p = population(row);
      return name == "Pb" && SmallerThanN(r, p) ? Cell::Missing(SmallerThanNReason(r, p)) : defined();
    };
    table.Add(name, [&](std::size_t row) {
      return cell(row, [&] { return Cell::Number(statistic.of(r, population(row))); });
    });
    // Placed before the continue below so that the curve columns appear without a bootstrap too,
    // and ahead of Pb's intervals when there is one.
    if (name == "Pb" && products.curve) AddCurveColumns(table, r, *products.curve);
    if (!products.bootstrap) continue;
    for (const IntervalPart& part : kIntervalParts) {
      table.Add(name + "_boot_" + part.name, [&](std::size_t row) {
        return cell(row, [&] { return IntervalCell(*products.bootstrap, products.bootstrap->populations[row][i], part); });
      });
    }
  }
  if (products.jackknife) {
    for (const JackknifeStatistic& statistic : *products.jackknife) {
      table.Add(std::string(statistic.name) + "_jackknife_without",
                [&](std::size_t row) { return Cell::Number(statistic.without[row]); });
    }
  }
  // No remarks are given, so a population's note holds only the reasons of its missing cells.
  return std::move(table).WithNotes({});
}

// The remarks of the totals: RS, and RST formed from it, where RS's mean
// includes populations whose Pb is undefined.
std::vector<std::string> TotalRemarks(const Results& r) {
  int32_t small = 0;
  for (int32_t p = 1; p <= r.NbPop; ++p) small += SmallerThanN(r, p) ? 1 : 0;
  // One entry per total, blank at first, so that the index of a remark is the row of its statistic
  // in TotalsTable.
  std::vector<std::string> remarks(kTotalStatistics.size());
  if (small == 0) return remarks;
  // With one small population and n = 20 this reads "1 population holding fewer genes than n = 20,
  // whose Pb is undefined", and each remark below puts its own opening before it.
  const std::string populations = std::to_string(small) + (small == 1 ? " population" : " populations") +
                                  " holding fewer genes than n = " + std::to_string(r.RarefactionSize) +
                                  ", whose Pb is undefined";
  for (std::size_t i = 0; i < kTotalStatistics.size(); ++i) {
    const std::string_view name = kTotalStatistics[i].name;
    if (name == "RS") remarks[i] = "the mean includes " + populations;
    if (name == "RST") remarks[i] = "formed from RS, whose mean includes " + populations;
  }
  return remarks;
}

// Here a row is a statistic, not a population, so one row index serves kTotalStatistics, the
// bootstrap's totals and the remarks alike.
ResultTable TotalsTable(const RunProducts& products) {
  const Results& r = products.results;
  TableBuilder table(kTotalStatistics.size());
  table.Add("statistic", [&](std::size_t row) { return Cell::Text(kTotalStatistics[row].name); });
  table.Add("value", [&](std::size_t row) { return Cell::Number(kTotalStatistics[row].of(r)); });
  if (products.jackknife) {
    const JackknifeTotals& jackknife = *products.jackknife;
    std::string covered;
    for (const JackknifeStatistic& statistic : jackknife) {
      covered += (covered.empty() ? "" : ", ") + std::string(statistic.name);
    }
    // Entries are matched by name, so the jackknife's list may differ from kTotalStatistics in
    // order and length. A total it lacks gets a missing cell that lists the covered ones.
    auto jackknifeCell = [&](std::size_t row, double JackknifeStatistic::*value) {
      for (const JackknifeStatistic& statistic : jackknife) {
        if (std::string_view(statistic.name) == kTotalStatistics[row].name) return Cell::Number(statistic.*value);
      }
      return Cell::Missing("the jackknife covers " + covered + " only");
    };
    table.Add("jackknife_se", [&](std::size_t row) { return jackknifeCell(row, &JackknifeStatistic::se); });
    table.Add("jackknife_bias", [&](std::size_t row) { return jackknifeCell(row, &JackknifeStatistic::bias); });
  }
  if (products.bootstrap) {
    for (const IntervalPart& part : kIntervalParts) {
      table.Add(std::string("boot_") + part.name,
                [&](std::size_t row) { return IntervalCell(*products.bootstrap, products.bootstrap->totals[row], part); });
    }
  }
  return std::move(table).WithNotes(TotalRemarks(r));
}

// The curve tables are taken with Table(), without notes, so this reason stays in the cell and is
// not gathered into a column.
Cell CurveCell(const CurveValue& value) {
  return value ? Cell::Number(*value) : Cell::Missing("undefined at this g");
}

}  // namespace

// For a largest size of 10 and 4 points, the step is 9 / 4 + 1 = 3, and the sizes are 1, 3, 6, 9
// and 10.
std::vector<int32_t> CurveSizes(int32_t largestSize, std::optional<int32_t> points) {
  std::vector<int32_t> sizes;
  if (largestSize < 1) return sizes;
  // Rounds largestSize / points up without a sum that could overflow. The points must be at least
  // 1, since they are the divisor.
  const int32_t step = points && largestSize > *points ? (largestSize - 1) / *points + 1 : 1;
  // With a step of 1 the loop itself begins at 1, and adding it here would list it twice.
  if (step > 1) sizes.push_back(1);
  for (int32_t g = step; g <= largestSize; g += step) {
    sizes.push_back(g);
    // The difference cannot go below zero, because the step is at most largestSize. Testing before
    // the addition matters near the top of int32_t, where g += step would be undefined.
    if (g > largestSize - step) break;  // the next step would overflow or pass the end
  }
  // The loop has run at least once, so back() exists. For 9 and 3 points the loop already ends on
  // 9, and nothing is added.
  if (sizes.back() != largestSize) sizes.push_back(largestSize);
  return sizes;
}

// Each entry of sizes indexes the curve's series directly with no range check, so all must lie
// within the curve, as those from CurveSizes(curve.LargestSize, ...) do.
CurveTables CurveTablesOf(const RarefactionCurve& curve, const std::vector<int32_t>& sizes) {
  const std::size_t rowsEach = sizes.size();
  // Entry 0 of Populations is not a population. The test for empty keeps the unsigned subtraction
  // from wrapping.
  const std::size_t populations = curve.Populations.empty() ? 0 : curve.Populations.size() - 1;
  // Row `row` of the population table: population row / rowsEach + 1, g sizes[row % rowsEach].
  auto population = [&](std::size_t row) -> const PopulationCurve& { return curve.Populations[row / rowsEach + 1]; };
  // With three sizes, row 4 is population 4 / 3 + 1 = 2 at sizes[1]. An empty sizes list makes a
  // table of no rows, so the lambdas never run and never divide by zero.
  auto g = [&](std::size_t row) { return static_cast<std::size_t>(sizes[row % rowsEach]); };
  TableBuilder table(populations * rowsEach);
  table.Add("population", [&](std::size_t row) { return Cell::Text(population(row).Name); });
  table.Add("g", [&](std::size_t row) { return Cell::Whole(static_cast<int64_t>(g(row))); });
  table.Add("Pb", [&](std::size_t row) { return CurveCell(population(row).Pb[g(row)]); });
  table.Add("Pb_se", [&](std::size_t row) { return CurveCell(population(row).SePb[g(row)]); });
  table.Add("Pb_private", [&](std::size_t row) { return CurveCell(population(row).Private[g(row)]); });
  TableBuilder pooled(rowsEach);
  pooled.Add("g", [&](std::size_t row) { return Cell::Whole(static_cast<int64_t>(sizes[row])); });
  for (const auto& [name, values] : {std::pair{"RT", &curve.RT}, std::pair{"RS", &curve.RS},
                                     std::pair{"RST", &curve.RST}}) {
    pooled.Add(name, [&, values = values](std::size_t row) { return CurveCell((*values)[sizes[row]]); });
  }
  return {std::move(table).Table(), std::move(pooled).Table()};
}

ResultTables ResultTablesOf(const RunProducts& products) {
  return {PopulationTable(products), TotalsTable(products)};
}

}  // namespace vantrel
