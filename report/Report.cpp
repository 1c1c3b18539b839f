/*
 * Lays the results out as a text report in aligned columns and appends it to the output file.
 * ReportText builds the whole text in memory, the overall figures first and then a line from
 * PopulationLine for each population, and WriteReport passes it to AppendToFile in a single call.
 * The wait and warning callbacks travel through unchanged. Column headings and field widths are
 * set in separate functions, so a change to one needs the matching change in the other.
 */
#include "report/Report.h"

#include "base/Arithmetic.h"
#include "report/AppendFile.h"
#include "report/TextFields.h"

namespace vantrel {
namespace {

// Spelled out, so the report's text has the same line ends on every platform.
constexpr const char* kLineEnd = "\r\n";

// Appends each part in turn.
template <typename... Parts>
void Append(std::string& text, const Parts&... parts) {
  (text.append(parts), ...);
}

std::string PopulationLine(const Results& results, int32_t p) {
  std::string line;
  // The results hold the variance of Hk, and its square root is printed under seHk. Pb is widened
  // to Extended before 1 is taken off, so the subtraction is not done in double.
  Append(line, " ", IntegerField(p, 2), "  ", RealField(results.N[p], 3, 0), "  ",
         RealField(results.NAll[p], 3, 0), "   ", RealField(results.Hk[p], 1, 3), "   ",
         RealField(SquareRoot(results.VarHk[p]), 1, 3), "   ",
         RealField(Extended{results.Pb[p]} - 1, 2, 3), "  ", RealField(results.DHs[p], 1, 3),
         "  ", RealField(results.DHt[p], 1, 3), "  ", RealField(results.DGst[p], 1, 3));
  // Two spaces before a positive value, one before zero or a negative value.
  for (double value : {results.Ct[p], results.Cs[p], results.Cd[p], results.Crt[p], results.Crs[p], results.Crd[p]}) {
    Append(line, value > 0 ? "  " : " ", RealField(value, 1, 3));
  }
  Append(line, kLineEnd);
  return line;
}

}  // namespace

std::string ReportText(const Results& results) {
  const int32_t n = results.RarefactionSize;
  std::string text;
  // This line alone carries an extra carriage return before its line end.
  Append(text, "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r", kLineEnd);
  Append(text, kLineEnd);
  Append(text, "  Nb all= ", IntegerField(results.NbAll, 2), "  Nb Pop= ", IntegerField(results.NbPop, 3),
         kLineEnd);
  Append(text, "  Mean= ", RealField(results.MeanN, 3, 2), "  Harmonic mean= ",
         RealField(results.HarmonicN, 3, 2), kLineEnd);
  Append(text, "     Total", kLineEnd);
  Append(text, " hS    =  ", RealField(results.hS, 1, 4), "  hT     =  ", RealField(results.hT, 1, 4),
         "  Gst    =  ", RealField(results.Gst, 1, 4), kLineEnd);
  // The figure labelled RT is taken from Pbt.
  Append(text, " RS[", IntegerField(n, 2), "]=  ", RealField(results.RS, 1, 4), "  RT[",
         IntegerField(n, 2), "] =  ", RealField(results.Pbt, 1, 4), "  RST[", IntegerField(n, 2),
         "]=  ", RealField(results.RST, 1, 4), kLineEnd);
  Append(text, kLineEnd);
  Append(text, "Results per population", kLineEnd);
  Append(text, "Rarefaction to:", IntegerField(n, 3), kLineEnd);
  Append(text, " Pop   N  NAll    Hk     seHk Pb[", IntegerField(n, 3),
         "]-1 DHs    DHt    DGst   Ct     Cs     Cd     Crt    Crs    Crd", kLineEnd);
  // Populations count from 1, so the per-population arrays need NbPop + 1 entries. With none, the
  // report ends after the headings.
  for (int32_t p = 1; p <= results.NbPop; ++p) text += PopulationLine(results, p);
  return text;
}

void WriteReport(const Results& results, const std::string& path, const WaitNotice& onWait,
                 const WarningNotice& onWarning) {
  AppendToFile(path, ReportText(results), onWait, onWarning);
}

void ReportOutput::Write(const RunProducts& products, const OutputNotes& notes) const {
  WriteReport(products.results, path_, notes.wait, notes.warning);
}

}  // namespace vantrel
