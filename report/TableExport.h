// The table files of a run: the tables of report/ResultTables.h, every value
// of the report as the double the run stored, in the shortest decimal text
// that reads back to that double, as JSON or as tab- or comma-separated
// tables (docs/table-export.md). A table file is written after the report
// and never changes it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Output.h"
#include "base/WholeFiles.h"
#include "report/ResultTables.h"

namespace vantrel {

enum class TableFileFormat { Json, Tsv, Csv };

// The format a table file's name asks for by its extension (".json",
// ".tsv", ".csv", in lower case); none for any other name.
std::optional<TableFileFormat> TableFileFormatOf(const std::string& path);

// The same for a file about to be written: a name with none of the three
// extensions is refused with EInOutError, saying what such a file's name
// (kind: "table", "curve") ends in.
TableFileFormat RequiredTableFileFormat(const std::string& path, const std::string& kind);

// The field separator of a TSV or CSV file.
char SeparatorOf(TableFileFormat format);

// The name of a file beside another: infix before the other's extension
// ("curve.tsv", ".pooled" -> "curve.pooled.tsv"), or after a name that has
// none.
std::string BesidePath(const std::string& path, const std::string& infix);

// The files that an export's name stands for: the name, and for a TSV or
// CSV name the file beside it with infix (BesidePath) and the provenance
// file (ProvenancePath).
std::vector<std::string> ExportFileNames(const std::string& path, const std::string& infix);

// Where the run-level blocks of a TSV or CSV export go (what the JSON file
// holds besides its tables): the name with ".provenance.json" after it
// ("out.tsv" -> "out.tsv.provenance.json"), a file that names its table.
std::string ProvenancePath(const std::string& path);

// The run-level blocks of a JSON file, each line indented and ending in a
// comma, the tables' text (nothing, or members ending in commas) before the
// warnings: "provenance" (program, version, the input as named and its
// SHA-256, the front end's arguments, the bootstrap's seed or null),
// "rarefaction_size", then the tables, "bootstrap" (its settings, when it
// ran) and "warnings".
std::string RunJson(const RunProducts& products, const std::string& tables);

// Where the totals of a TSV or CSV export go: the name with ".totals" before
// its extension ("out.tsv" -> "out.totals.tsv").
std::string TotalsPath(const std::string& path);

// The texts of the formats, each rendering the tables of ResultTablesOf
// (report/ResultTables.h): the JSON document (the run, the rows of both
// tables as flat objects, the bootstrap's settings, the warnings) and one
// table as tab- or comma-separated rows. Each raises EInvalidOp for a
// negative VarHk (whose square root is exported), as the report does.
std::string JsonText(const RunProducts& products);

// One cell as JSON, appended to text: a number, true or false, a string, or null.
void AppendJsonCell(std::string& text, const Cell& cell);
std::string DelimitedText(const ResultTable& table, char separator);

// The files that one table file name stands for: the JSON file, or the
// population table and the totals table. Raises EInOutError for a name
// without a table file extension.
std::vector<FileText> TableFiles(const RunProducts& products, const std::string& path);

// Writes the table files of every name, all whole or none (base/WholeFiles.h).
void WriteTableFiles(const RunProducts& products, const std::vector<std::string>& paths);

// The table files as an output of a run: every name's files, all whole or
// none, with the rarefaction curve's values at n and, as asked, the
// jackknife and the bootstrap.
class TableOutput final : public Output {
 public:
  TableOutput(std::vector<std::string> paths, bool jackknife, std::optional<BootstrapOptions> bootstrap)
      : paths_(std::move(paths)), jackknife_(jackknife), bootstrap_(bootstrap) {}
  OutputNeeds Needs() const override;
  void Write(const RunProducts& products, const OutputNotes& notes) const override;
  std::vector<std::string> Paths() const override;
  std::string Use() const override { return "the table file"; }

 private:
  std::vector<std::string> paths_;
  bool jackknife_;
  std::optional<BootstrapOptions> bootstrap_;
};

}  // namespace vantrel
