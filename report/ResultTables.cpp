#include "report/ResultTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "analysis/Statistics.h"

namespace vantrel {
namespace {

// Builds a table column by column, each column's cells from its row index.
class TableBuilder {
 public:
  explicit TableBuilder(std::size_t rows) : rows_(rows) {}

  void Add(std::string name, const std::function<Cell(std::size_t row)>& cellOf) {
    Column column{std::move(name), {}};
    column.cells.reserve(rows_);
    for (std::size_t row = 0; row < rows_; ++row) column.cells.push_back(cellOf(row));
    table_.columns.push_back(std::move(column));
  }

  // The last column, `note`: the distinct reasons of the row's missing cells.
  ResultTable WithNotes() && {
    Add("note", [&](std::size_t row) {
      std::vector<std::string_view> reasons;
      std::string note;
      for (const Column& column : table_.columns) {
        const auto* missing = std::get_if<MissingValue>(&column.cells[row].value());
        if (!missing || std::find(reasons.begin(), reasons.end(), missing->reason) != reasons.end()) continue;
        reasons.push_back(missing->reason);
        note += (note.empty() ? "" : "; ") + missing->reason;
      }
      return Cell::Text(note);
    });
    return std::move(table_);
  }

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
  const int32_t succeeded = summary.options.replicates - summary.failed;
  if (succeeded == 0) return "no bootstrap replicate succeeded";
  if (part.value == &BootstrapInterval::se) return "fewer than two bootstrap replicates succeeded";
  return std::string("the ") + NameOf(summary.options.interval) +
         " interval is undefined here (the estimate lies beyond every replicate's value, or a run "
         "for the acceleration failed)";
}

Cell IntervalCell(const BootstrapSummary& summary, const BootstrapInterval& interval, const IntervalPart& part) {
  const double value = part.value ? interval.*part.value : interval.lo;
  if (std::isnan(value)) return Cell::Missing(IntervalGap(summary, part));
  return part.value ? Cell::Number(value) : Cell::Truth(interval.inside);
}

// Why the rarefaction curve has no value at n for population p.
std::string CurveGap(const Results& r, int32_t p) {
  const std::string n = std::to_string(r.RarefactionSize);
  if (r.N[p] < r.RarefactionSize) return "the population holds fewer genes than n = " + n;
  return "a population holds fewer genes than n = " + n;
}

// Pb_se and Pb_private: the curve's values at n.
void AddCurveColumns(TableBuilder& table, const Results& r, const RarefactionCurve& curve) {
  const int32_t n = r.RarefactionSize;
  for (const auto& [name, series] : {std::pair{"Pb_se", &PopulationCurve::SePb},
                                     std::pair{"Pb_private", &PopulationCurve::Private}}) {
    table.Add(name, [&, series = series](std::size_t row) {
      const int32_t p = static_cast<int32_t>(row) + 1;
      const CurveValues& values = curve.Populations[p].*series;
      const bool reached = n >= 1 && n <= curve.LargestSize && values[n];
      return reached ? Cell::Number(*values[n]) : Cell::Missing(CurveGap(r, p));
    });
  }
}

ResultTable PopulationTable(const RunProducts& products) {
  const Results& r = products.results;
  TableBuilder table(static_cast<std::size_t>(r.NbPop));
  auto population = [](std::size_t row) { return static_cast<int32_t>(row) + 1; };
  table.Add("population", [&](std::size_t row) { return Cell::Text(r.PopulationNames[population(row)]); });
  for (std::size_t i = 0; i < kPopulationStatistics.size(); ++i) {
    const PopulationStatistic& statistic = kPopulationStatistics[i];
    const std::string name = statistic.name;
    table.Add(name, [&](std::size_t row) { return Cell::Number(statistic.of(r, population(row))); });
    if (name == "Pb" && products.curve) AddCurveColumns(table, r, *products.curve);
    if (!products.bootstrap) continue;
    for (const IntervalPart& part : kIntervalParts) {
      table.Add(name + "_boot_" + part.name, [&](std::size_t row) {
        return IntervalCell(*products.bootstrap, products.bootstrap->populations[row][i], part);
      });
    }
  }
  if (products.jackknife) {
    for (const JackknifeStatistic& statistic : *products.jackknife) {
      table.Add(std::string(statistic.name) + "_jackknife_without",
                [&](std::size_t row) { return Cell::Number(statistic.without[row]); });
    }
  }
  return std::move(table).WithNotes();
}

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
  return std::move(table).WithNotes();
}

}  // namespace

ResultTables ResultTablesOf(const RunProducts& products) {
  return {PopulationTable(products), TotalsTable(products)};
}

}  // namespace vantrel
