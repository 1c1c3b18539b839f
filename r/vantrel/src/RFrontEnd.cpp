// The R package's front end: one run of the library's run command on a
// table file, its results handed back to R as columns. The library runs in
// the floating-point environment the programs have (round to nearest,
// faults masked, 64-bit x87 precision); R's own environment is put back on
// every way out. Every failure comes back as the text that vantrel-batch
// shows, raised as an R error only once every C++ object of the run is gone.
#include <Rcpp.h>
#include <R_ext/Rdynload.h>

#include <algorithm>
#include <cfenv>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/Output.h"
#include "base/Arithmetic.h"
#include "base/Errors.h"
#include "report/ResultTables.h"
#include "run/RunCommand.h"

namespace {

// R's floating-point environment, kept for the length of a call into the
// library, which runs in the environment a program starts with.
class ProgramFloatingPoint {
 public:
  ProgramFloatingPoint() {
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
    vantrel::SetExtendedPrecision();
  }
  ~ProgramFloatingPoint() { std::fesetenv(&saved_); }
  ProgramFloatingPoint(const ProgramFloatingPoint&) = delete;
  ProgramFloatingPoint& operator=(const ProgramFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
};

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// What the run tells its user, kept for R: the failure's text as
// vantrel-batch shows it, the warnings and the notices. An interrupt
// (Ctrl-C in R) stops the bootstrap's replicates.
class RInterface final : public vantrel::UserInterface {
 public:
  void ClearStatusText() override {}
  void AddStatusLine(const std::string&) override {}
  void ShowErrorBox(const std::string& text) override { failure = text; }
  void ShowPlainBox(const std::string& text, const std::string& detail) override {
    failure = text + " (" + detail + ")";
  }
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& report) override { failure = report.what(); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
  void ShowWait(const std::string& text) override { notices.push_back(text); }
  void ShowProgress(int32_t, int32_t) override {
    if (!R_ToplevelExec(CheckInterrupt, nullptr)) throw vantrel::EInterrupted();
  }

  std::string failure;
  std::vector<std::string> warnings, notices;
};

// The tables an R run gives: its results', or its rarefaction curve's.
struct KeptTables {
  std::string first, second;  // the names of the two tables
  vantrel::ResultTable firstTable, secondTable;
};

// The one output of an R run: it writes no file and keeps the tables of
// what the run computed, as asked.
class TablesForR final : public vantrel::Output {
 public:
  TablesForR(vantrel::OutputNeeds needs, std::optional<KeptTables>& kept) : needs_(needs), kept_(kept) {}
  vantrel::OutputNeeds Needs() const override { return needs_; }
  std::vector<std::string> Paths() const override { return {}; }
  std::string Use() const override { return "the R results"; }
  void Write(const vantrel::RunProducts& products, const vantrel::OutputNotes&) const override {
    if (needs_.curve == vantrel::CurveExtent::Whole) {
      vantrel::CurveTables curve =
          vantrel::CurveTablesOf(*products.curve, vantrel::CurveSizes(products.curve->LargestSize, std::nullopt));
      kept_ = KeptTables{"populations", "pooled", std::move(curve.populations), std::move(curve.pooled)};
    } else {
      vantrel::ResultTables results = vantrel::ResultTablesOf(products);
      kept_ = KeptTables{"populations", "totals", std::move(results.populations), std::move(results.totals)};
    }
  }

 private:
  vantrel::OutputNeeds needs_;
  std::optional<KeptTables>& kept_;
};

// A column as an R vector: numbers (whole ones too) as doubles, texts as
// strings, truth values as logicals; a missing cell as NA of the column's
// kind (its reason is in the row's note).
SEXP ColumnVector(const vantrel::Column& column) {
  const auto holds = [&](auto kind) {
    return std::any_of(column.cells.begin(), column.cells.end(), [](const vantrel::Cell& cell) {
      return std::holds_alternative<decltype(kind)>(cell.value());
    });
  };
  const R_xlen_t rows = static_cast<R_xlen_t>(column.cells.size());
  if (holds(std::string{})) {
    Rcpp::CharacterVector texts(rows, NA_STRING);
    for (R_xlen_t row = 0; row < rows; ++row) {
      if (const auto* text = std::get_if<std::string>(&column.cells[row].value())) {
        texts[row] = Rf_mkCharLenCE(text->data(), static_cast<int>(text->size()), CE_UTF8);
      }
    }
    return texts;
  }
  if (holds(bool{})) {
    Rcpp::LogicalVector truths(rows, NA_LOGICAL);
    for (R_xlen_t row = 0; row < rows; ++row) {
      if (const auto* truth = std::get_if<bool>(&column.cells[row].value())) truths[row] = *truth;
    }
    return truths;
  }
  Rcpp::NumericVector numbers(rows, NA_REAL);
  for (R_xlen_t row = 0; row < rows; ++row) {
    const vantrel::Cell::Value& value = column.cells[row].value();
    if (const auto* number = std::get_if<double>(&value)) numbers[row] = *number;
    if (const auto* whole = std::get_if<int64_t>(&value)) numbers[row] = static_cast<double>(*whole);
  }
  return numbers;
}

// A table as a named list of its columns, in order.
Rcpp::List TableList(const vantrel::ResultTable& table) {
  Rcpp::List columns(table.columns.size());
  Rcpp::CharacterVector names(table.columns.size());
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    columns[c] = ColumnVector(table.columns[c]);
    names[c] = Rf_mkCharCE(table.columns[c].name.c_str(), CE_UTF8);
  }
  columns.attr("names") = names;
  return columns;
}

vantrel::ReadOptions ReadOptionsOf(const Rcpp::List& options) {
  vantrel::ReadOptions read;
  const std::string format = Rcpp::as<std::string>(options["format"]);
  read.format = format == "native"      ? vantrel::TableFormat::Native
                : format == "delimited" ? vantrel::TableFormat::Delimited
                                        : vantrel::TableFormat::Detect;
  read.transpose = Rcpp::as<bool>(options["transpose"]);
  if (!Rf_isNull(options["n"])) read.rarefactionSize = Rcpp::as<int32_t>(options["n"]);
  return read;
}

vantrel::OutputNeeds NeedsOf(const Rcpp::List& options) {
  vantrel::OutputNeeds needs;
  needs.curve = Rcpp::as<bool>(options["curve"]) ? vantrel::CurveExtent::Whole
                                                  : vantrel::CurveExtent::AtRarefactionSize;
  needs.jackknife = Rcpp::as<bool>(options["jackknife"]);
  if (!Rf_isNull(options["replicates"])) {
    needs.bootstrap = vantrel::BootstrapOptions{
        Rcpp::as<int32_t>(options["replicates"]), Rcpp::as<uint64_t>(options["seed"]),
        Rcpp::as<double>(options["level"]),
        vantrel::IntervalKindNamed(Rcpp::as<std::string>(options["interval"])).value(),
        vantrel::ResamplingNamed(Rcpp::as<std::string>(options["resample"])).value()};
  }
  return needs;
}

}  // namespace

// One run of the table file at path with options (list: format, transpose,
// n, curve, jackknife, replicates, seed, level, interval, resample, threads). Returns the list
// (failure, warnings, notices, tables): failure is the failure's text, or
// NULL after a run that completed.
extern "C" SEXP vantrel_run(SEXP pathArgument, SEXP optionsArgument) {
  BEGIN_RCPP
  const std::string path = Rcpp::as<std::string>(pathArgument);
  const Rcpp::List options(optionsArgument);
  RInterface ui;
  std::optional<KeptTables> kept;
  vantrel::RunRequest request;
  request.inputPath = path;
  request.readOptions = ReadOptionsOf(options);
  request.workerThreads = Rcpp::as<int>(options["threads"]);
  request.outputs.push_back(std::make_shared<TablesForR>(NeedsOf(options), kept));
  {
    const ProgramFloatingPoint programs;
    vantrel::RunCommand(ui).Run(request);
  }
  return Rcpp::List::create(
      Rcpp::Named("failure") = ui.failure.empty() ? R_NilValue : Rcpp::wrap(ui.failure),
      Rcpp::Named("warnings") = Rcpp::wrap(ui.warnings), Rcpp::Named("notices") = Rcpp::wrap(ui.notices),
      Rcpp::Named("tables") = kept ? static_cast<SEXP>(Rcpp::List::create(
                                         Rcpp::Named(kept->first) = TableList(kept->firstTable),
                                         Rcpp::Named(kept->second) = TableList(kept->secondTable)))
                                   : R_NilValue);
  END_RCPP
}

extern "C" void R_init_vantrel(DllInfo* info) {
  static const R_CallMethodDef methods[] = {{"vantrel_run", reinterpret_cast<DL_FUNC>(&vantrel_run), 2},
                                            {nullptr, nullptr, 0}};
  R_registerRoutines(info, nullptr, methods, nullptr, nullptr);
  R_useDynamicSymbols(info, FALSE);
}
