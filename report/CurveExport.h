// The rarefaction curve as a file: JSON, or a long table separated by tabs
// (TSV) or commas (CSV) with the pooled values in a second file. Numbers
// are written in their shortest exact form; a value that the curve does
// not define is null in JSON and an empty cell in a table. Files are
// written whole or not at all (report/WholeFiles.h).
#pragma once

#include <optional>
#include <string>

#include "base/CurveValues.h"

namespace vantrel {

enum class CurveFormat { Json, Tsv, Csv };

// The format that a file name's extension names (.json, .tsv, .csv, in any
// case); empty for any other name.
std::optional<CurveFormat> CurveFormatOf(const std::string& path);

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

// Writes the curve to path in the given format: for TSV and CSV, also the
// pooled file. Raises EInOutError when a file cannot be written; then no
// file is changed.
void WriteCurve(const RarefactionCurve& curve, const std::string& inputName,
                const std::string& path, CurveFormat format);

}  // namespace vantrel
