// The tables of a run's results: their columns with and without the curve
// at n and the intervals, each cell the stored double, undefined values as
// missing cells with their reason gathered in the row's note.
#include "report/ResultTables.h"

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/Statistics.h"

namespace vantrel {
namespace {

// Small count tables go through testing::TableProducts, whose OutputNeeds choose the curve,
// jackknife and bootstrap, and ResultTablesOf turns the products into a populations table and a
// totals table. The tests look cells up by column name, so a wrong column order shows in the first
// test alone. Rows follow the population number less 1, or the order of kTotalStatistics. Two
// tests alter finished products before building the tables, to reach a negative variance and an
// undefined interval without needing data that leads there.
std::vector<std::string> Names(const ResultTable& table) {
  std::vector<std::string> names;
  for (const Column& column : table.columns) names.push_back(column.name);
  return names;
}

// Gives the first column of that name. The reference points into the table, so the table must
// outlive it; the tests keep their tables in local variables for this reason.
const Column& ColumnNamed(const ResultTable& table, const std::string& name) {
  for (const Column& column : table.columns) {
    if (column.name == name) return column;
  }
  // Throwing makes a misspelt or dropped column fail the test, where falling off the end would
  // leave no valid reference to return.
  throw std::runtime_error("no column " + name);
}

// The note has to be text in every row asked for: std::get throws on another kind of cell, and
// at() throws when the row is beyond the table.
std::string Note(const ResultTable& table, std::size_t row) {
  return std::get<std::string>(ColumnNamed(table, "note").cells.at(row).value());
}

// The expected names are built up statistic by statistic and compared as whole lists, so a column
// that is missing, extra or out of place fails.
TEST(ResultTables, ColumnsAsTheProductsHoldThem) {
  const InputTable table = testing::TableData({{3, 0, 1, 4}, {1, 3, 1, 0}, {1, 1, 0, 2}}, 3);
  // The order matters here: it is the order of the columns, and the extra columns of a statistic
  // follow directly after its own.
  const std::vector<std::string> statistics = {"N",  "NAll", "Hk",  "VarHk", "Hk_se", "Pb",  "DHs", "DHt",
                                               "DGst", "Ct", "Cs", "Cd", "Crt", "Crs", "Crd"};
  const struct {
    OutputNeeds needs;
    // The two lists differ in kind: populations holds just the jackknife columns that come after
    // all statistics, while totals is the complete list of names.
    std::vector<std::string> populations, totals;
  } cases[] = {
      {{}, {}, {"statistic", "value", "note"}},
      {{CurveExtent::AtRarefactionSize, true, {}},
       {"hS_jackknife_without", "hT_jackknife_without", "Gst_jackknife_without", "RS_jackknife_without",
        "RT_jackknife_without", "RST_jackknife_without"},
       {"statistic", "value", "jackknife_se", "jackknife_bias", "note"}},
      {{CurveExtent::None, false, BootstrapOptions{5, 3, 0.9}, false, nullptr},
       {},
       {"statistic", "value", "boot_se", "boot_lower", "boot_upper", "boot_inside", "note"}},
  };
  for (const auto& c : cases) {
    const ResultTables tables = ResultTablesOf(testing::TableProducts(table, "in.txt", c.needs));
    std::vector<std::string> populations = {"population"};
    for (const std::string& name : statistics) {
      populations.push_back(name);
      // The curve's two columns stand between Pb and whatever follows it, so they must be added
      // before the bootstrap columns of Pb.
      if (name == "Pb" && c.needs.curve != CurveExtent::None) populations.insert(populations.end(), {"Pb_se", "Pb_private"});
      if (c.needs.bootstrap) {
        for (const char* part : {"_boot_se", "_boot_lower", "_boot_upper", "_boot_inside"}) {
          populations.push_back(name + part);
        }
      }
    }
    populations.insert(populations.end(), c.populations.begin(), c.populations.end());
    populations.push_back("note");
    EXPECT_EQ(populations, Names(tables.populations));
    EXPECT_EQ(c.totals, Names(tables.totals));
    // Each inner list of the input is one allele and each position in it one population, so three
    // lists of four numbers give 4 rows, with no row for the total.
    EXPECT_EQ(4u, tables.populations.Rows());
    EXPECT_EQ(kTotalStatistics.size(), tables.totals.Rows());
    // Names alone would not reveal a column that was filled for fewer populations than the others.
    for (const Column& column : tables.populations.columns) EXPECT_EQ(4u, column.cells.size()) << column.name;
  }
}

// Every statistic's cell holds the very double of the results.
TEST(ResultTables, CellsAreTheStoredDoubles) {
  const RunProducts products = testing::TableProducts(testing::ThreeByThree());
  const ResultTables tables = ResultTablesOf(products);
  const Results& r = products.results;
  for (const PopulationStatistic& statistic : kPopulationStatistics) {
    const Column& column = ColumnNamed(tables.populations, statistic.name);
    // Results count populations from 1 and cells from 0, hence p - 1. Comparing cells rather than
    // printed text leaves no room for rounding.
    for (int32_t p = 1; p <= r.NbPop; ++p) EXPECT_EQ(Cell::Number(statistic.of(r, p)), column.cells[p - 1]);
  }
  EXPECT_EQ(Cell::Number(std::sqrt(r.VarHk[2])), ColumnNamed(tables.populations, "Hk_se").cells[1]);
  EXPECT_EQ(Cell::Number(*products.curve->Populations[1].SePb[2]), ColumnNamed(tables.populations, "Pb_se").cells[0]);
  // The population is identified by text, not by a number, even where it is just its position.
  EXPECT_EQ(Cell::Text("2"), ColumnNamed(tables.populations, "population").cells[1]);
  for (std::size_t i = 0; i < kTotalStatistics.size(); ++i) {
    EXPECT_EQ(Cell::Text(kTotalStatistics[i].name), ColumnNamed(tables.totals, "statistic").cells[i]);
    EXPECT_EQ(Cell::Number(kTotalStatistics[i].of(r)), ColumnNamed(tables.totals, "value").cells[i]);
    // With nothing undefined the note is an empty text, not a missing cell.
    EXPECT_EQ(Cell::Text(""), ColumnNamed(tables.totals, "note").cells[i]);
  }
}

// Undefined values are missing cells with their reason, each reason once in
// the row's note.
TEST(ResultTables, UndefinedValuesAreMissingWithTheirReason) {
  // Population 3 holds 2 genes, fewer than n = 4; one bootstrap replicate
  // gives bounds but no standard error.
  const RunProducts products =
      testing::TableProducts(testing::TableData({{3, 1, 1, 2}, {4, 2, 1, 3}, {1, 2, 0, 1}}, 4),
                             "in.txt", {CurveExtent::AtRarefactionSize, true, BootstrapOptions{1, 1, 0.95}});
  const ResultTables tables = ResultTablesOf(products);
  const std::string small = "the population holds 2 genes, fewer than n = 4";
  const std::string other = "a population holds fewer genes than n = 4";
  const std::string se = "fewer than two bootstrap replicates succeeded";
  for (const char* column : {"Pb", "Pb_se", "Pb_boot_lower", "Pb_boot_upper"}) {
    // The bounds of Pb give the same reason as Pb itself: the small sample comes before any reason
    // the bootstrap has.
    EXPECT_EQ(Cell::Missing(small), ColumnNamed(tables.populations, column).cells[2]) << column;
  }
  EXPECT_EQ(Cell::Number(products.results.Pb[1]), ColumnNamed(tables.populations, "Pb").cells[0]);
  EXPECT_EQ(Cell::Missing(small), ColumnNamed(tables.populations, "Pb_private").cells[2]);
  // Population 1 holds 3 + 4 + 1 = 8 genes, enough for n = 4, yet its private richness depends on
  // the other populations too, and population 3 is too small.
  EXPECT_EQ(Cell::Missing(other), ColumnNamed(tables.populations, "Pb_private").cells[0]);
  EXPECT_EQ(Cell::Missing(se), ColumnNamed(tables.populations, "Hk_boot_se").cells[0]);
  // With a single replicate both bounds fall on the same value.
  EXPECT_EQ(std::get<double>(ColumnNamed(tables.populations, "Hk_boot_lower").cells[0].value()),
            std::get<double>(ColumnNamed(tables.populations, "Hk_boot_upper").cells[0].value()));
  EXPECT_TRUE(std::holds_alternative<bool>(ColumnNamed(tables.populations, "Hk_boot_inside").cells[0].value()));
  EXPECT_EQ(se + "; " + other, Note(tables.populations, 0));  // in the order of the columns
  // Several cells of this row are missing for the small sample, but the reason appears once. It
  // comes second because columns before Pb already lack their bootstrap error.
  EXPECT_EQ(se + "; " + small, Note(tables.populations, 2));
  const std::string jackknife = "the jackknife covers hS, hT, Gst, RS, RT, RST only";
  EXPECT_EQ(Cell::Missing(jackknife), ColumnNamed(tables.totals, "jackknife_bias").cells[0]);
  // In the totals the jackknife columns stand before the bootstrap ones, so their reason leads.
  EXPECT_EQ(jackknife + "; " + se, Note(tables.totals, 0));
  // The jackknife covers hS, so just the bootstrap reason remains.
  EXPECT_EQ(se, Note(tables.totals, 5));  // hS
  // RS keeps its value, its note says what it includes.
  EXPECT_EQ(Cell::Number(products.results.RS), ColumnNamed(tables.totals, "value").cells[8]);
  // A note can also qualify a value that is present; such a remark follows the reasons of the
  // missing cells.
  EXPECT_EQ(se + "; the mean includes 1 population holding fewer genes than n = 4, whose Pb is undefined",
            Note(tables.totals, 8));
}

// Whether each estimate lies inside its interval is the analysis' own
// answer; a BCa interval that the replicates do not give is missing with
// its reason, and so is its flag.
TEST(ResultTables, TheEstimateInsideItsIntervalOrWhyThereIsNone) {
  const InputTable table = testing::TableData({{3, 0, 1, 4}, {1, 3, 1, 0}, {1, 1, 0, 2}}, 3);
  const RunProducts products =
      testing::TableProducts(table, "in.txt", {CurveExtent::None, false, BootstrapOptions{30, 2, 0.9}});
  const ResultTables tables = ResultTablesOf(products);
  for (std::size_t row = 0; row < kTotalStatistics.size(); ++row) {
    EXPECT_EQ(Cell::Truth(products.bootstrap->totals[row].inside), ColumnNamed(tables.totals, "boot_inside").cells[row])
        << kTotalStatistics[row].name;
  }
  // A copy is altered, so the products behind the first tables stay as the run left them.
  RunProducts bca = products;
  BootstrapSummary& summary = bca.bootstrap.value();
  // This changes the recorded kind alone; no interval is computed again. The kind decides the
  // wording of the reason.
  summary.options.interval = IntervalKind::Bca;
  BootstrapInterval& pb = summary.populations.at(1).at(5);  // Pb of population 2
  // NaN in both bounds stands for an interval that could not be formed.
  pb.lo = pb.hi = std::nan("");
  const ResultTables withGap = ResultTablesOf(bca);
  const std::string gap =
      "the bca interval is undefined here (the estimate lies beyond every replicate's value, or a run for "
      "the acceleration failed)";
  EXPECT_EQ(Cell::Missing(gap), ColumnNamed(withGap.populations, "Pb_boot_lower").cells[1]);
  // The flag must be missing as well, since a comparison with NaN would yield a plain false.
  EXPECT_EQ(Cell::Missing(gap), ColumnNamed(withGap.populations, "Pb_boot_inside").cells[1]);
}

// The value is far too small to show in print, so this holds the check to the sign itself: even
// -1e-300 may not pass as zero on its way to Hk_se.
TEST(ResultTables, ANegativeVarHkFailsAsInTheReport) {
  RunProducts products = testing::TableProducts(testing::ThreeByThree());
  products.results.VarHk[2] = -1e-300;
  EXPECT_THROW_MSG(ResultTablesOf(products), EInvalidOp, "Invalid floating point operation");
}

}  // namespace
}  // namespace vantrel
