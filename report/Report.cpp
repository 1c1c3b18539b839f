#include "report/Report.h"

#include "analysis/Arithmetic.h"
#include "base/Errors.h"
#include "report/AppendFile.h"
#include "report/TextFields.h"

namespace vantrel {
namespace {

constexpr const char* kLineEnd = "\r\n";

// Appends each part in turn.
template <typename... Parts>
void Append(std::string& text, const Parts&... parts) {
  (text.append(parts), ...);
}

std::string PopulationLine(const AnalysisData& data, int32_t p) {
  std::string line;
  Append(line, " ", IntegerField(p, 2), "  ", RealField(data.N[p], 3, 0), "  ",
         RealField(data.NAll[p], 3, 0), "   ", RealField(data.Hk[p], 1, 3), "   ",
         RealField(SquareRoot(data.VarHk[p]), 1, 3), "   ",
         RealField(Extended{data.Pb[p]} - 1, 2, 3), "  ", RealField(data.DHs[p], 1, 3),
         "  ", RealField(data.DHt[p], 1, 3), "  ", RealField(data.DGst[p], 1, 3));
  // Two spaces before a positive value, one before zero or a negative value.
  for (double value : {data.Ct[p], data.Cs[p], data.Cd[p], data.Crt[p], data.Crs[p], data.Crd[p]}) {
    Append(line, value > 0 ? "  " : " ", RealField(value, 1, 3));
  }
  Append(line, kLineEnd);
  return line;
}

}  // namespace

std::string ReportText(const AnalysisData& data) {
  const int32_t n = data.RarefactionSize;
  std::string text;
  Append(text, "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r", kLineEnd);
  Append(text, kLineEnd);
  Append(text, "  Nb all= ", IntegerField(data.NbAll, 2), "  Nb Pop= ", IntegerField(data.NbPop, 3),
         kLineEnd);
  Append(text, "  Mean= ", RealField(data.MeanN, 3, 2), "  Harmonic mean= ",
         RealField(data.HarmonicN, 3, 2), kLineEnd);
  Append(text, "     Total", kLineEnd);
  Append(text, " hS    =  ", RealField(data.hS, 1, 4), "  hT     =  ", RealField(data.hT, 1, 4),
         "  Gst    =  ", RealField(data.Gst, 1, 4), kLineEnd);
  Append(text, " RS[", IntegerField(n, 2), "]=  ", RealField(data.RS, 1, 4), "  RT[",
         IntegerField(n, 2), "] =  ", RealField(data.Pbt, 1, 4), "  RST[", IntegerField(n, 2),
         "]=  ", RealField(data.RST, 1, 4), kLineEnd);
  Append(text, kLineEnd);
  Append(text, "Results per population", kLineEnd);
  Append(text, "Rarefaction to:", IntegerField(n, 3), kLineEnd);
  Append(text, " Pop   N  NAll    Hk     seHk Pb[", IntegerField(n, 3),
         "]-1 DHs    DHt    DGst   Ct     Cs     Cd     Crt    Crs    Crd", kLineEnd);
  for (int32_t p = 1; p <= data.NbPop; ++p) text += PopulationLine(data, p);
  return text;
}

void WriteReport(const AnalysisData& data, const std::string& path, StatusText& status) {
  AppendToFile(path, ReportText(data), [&status](const std::string& line) { status.ShowNotice(line); });
  status.AddStatusLine("Analysis Complete");
}

}  // namespace vantrel
