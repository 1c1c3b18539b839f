// The report: its layout down to each byte, and that it reaches the output
// file (the appending itself: test_append_file.cpp).
#include "report/Report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "TestSupport.h"
#include "base/Errors.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Results of the given sizes whose printed values are all zero but for
// what a test sets.
Results ZeroResults(int32_t nbPop, int32_t rarefactionSize) {
  Results results;
  results.NbAll = 2;
  results.NbPop = nbPop;
  results.RarefactionSize = rarefactionSize;
  for (const auto& field : kPopulationFields) {
    results.*field.member = Rtens3(static_cast<std::size_t>(nbPop) + 1);
  }
  return results;
}

// The population line of population p in a report text.
std::string PopulationLine(const std::string& report, int32_t p) {
  std::size_t start = report.find("Crd\r\n") + 5;
  for (int32_t i = 1; i < p; ++i) start = report.find("\r\n", start) + 2;
  return report.substr(start, report.find("\r\n", start) + 2 - start);
}

TEST(ReportText, MatchesTheCheckedReportOfTheWorkedExample) {
  // Every value of this report was checked by hand against the worked
  // example of three alleles in three populations rarefied to two genes.
  TempDir dir;
  const testing::BatchRun run =
      testing::RunBatch({testing::Fixture("three-by-three.txt"), dir.File("report.txt")});
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("Analysis Complete\n", run.standardOutput);
  EXPECT_EQ(ReadFile(testing::Fixture("three-by-three.report")), ReadFile(dir.File("report.txt")));
}

TEST(ReportText, Layout) {
  Results data = ZeroResults(3, 10);
  data.MeanN = 20;
  data.HarmonicN = 19.15;
  const std::string text = ReportText(data);
  const std::string head =
      "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r\r\n"
      "\r\n"
      "  Nb all=  2  Nb Pop=   3\r\n"
      "  Mean= 20.00  Harmonic mean= 19.15\r\n"
      "     Total\r\n"
      " hS    =  0.0000  hT     =  0.0000  Gst    =  0.0000\r\n"
      " RS[10]=  0.0000  RT[10] =  0.0000  RST[10]=  0.0000\r\n"
      "\r\n"
      "Results per population\r\n"
      "Rarefaction to: 10\r\n"
      " Pop   N  NAll    Hk     seHk Pb[ 10]-1 DHs    DHt    DGst   Ct     Cs     Cd     Crt    Crs"
      "    Crd\r\n";
  EXPECT_EQ(head, text.substr(0, head.size()));
  EXPECT_EQ("  1    0    0   0.000   0.000   -1.000  0.000  0.000  0.000 0.000 0.000 0.000 0.000"
            " 0.000 0.000\r\n",
            PopulationLine(text, 1));
  EXPECT_EQ(text.size(), text.rfind("  3    0") + PopulationLine(text, 3).size())
      << "nothing follows the last population line";
}

TEST(ReportText, PopulationColumns) {
  Results data = ZeroResults(3, 10);
  struct Values {
    double N, NAll, Hk, VarHk, Pb, DHs, DHt, DGst, Ct, Cs, Cd, Crt, Crs, Crd;
  } values[] = {
      {20, 4, 0.653, 0.051 * 0.051, 3.8125, 0.55, 0.6125, 0.102, 0.013, -0.003, 0.016, 0.063, 0,
       0.063},
      {7, 5, 0.710, 0, 4.012, 0.580, 0.660, -0.121, 0.0004, 0.010, 0.011, 0.084, 0.031, 0.053},
      {1234, 12.5, 0.343, 0.138 * 0.138, 2.6, 0.420, 0.550, 0.236, -0.041, -0.034, -0.007, -0.016,
       -0.0004, -0.015},
  };
  for (int32_t p = 1; p <= 3; ++p) {
    const Values& v = values[p - 1];
    data.N[p] = v.N, data.NAll[p] = v.NAll, data.Hk[p] = v.Hk, data.VarHk[p] = v.VarHk;
    data.Pb[p] = v.Pb, data.DHs[p] = v.DHs, data.DHt[p] = v.DHt, data.DGst[p] = v.DGst;
    data.Ct[p] = v.Ct, data.Cs[p] = v.Cs, data.Cd[p] = v.Cd;
    data.Crt[p] = v.Crt, data.Crs[p] = v.Crs, data.Crd[p] = v.Crd;
  }
  const std::string text = ReportText(data);
  // An exact zero takes one space and no sign; halves go up.
  EXPECT_EQ("  1   20    4   0.653   0.051   2.813  0.550  0.613  0.102  0.013 -0.003  0.016  0.063"
            " 0.000  0.063\r\n",
            PopulationLine(text, 1));
  // A negative value in the fixed columns makes the line longer; 0.0004 is
  // positive and keeps two spaces; VarHk = 0 prints 0.000.
  EXPECT_EQ("  2    7    5   0.710   0.000   3.012  0.580  0.660  -0.121  0.000  0.010  0.011  0.084"
            "  0.031  0.053\r\n",
            PopulationLine(text, 2));
  // A wide sample size is written whole; 12.5 rounds up; -0.0004 keeps its
  // sign.
  EXPECT_EQ("  3  1234   13   0.343   0.138   1.600  0.420  0.550  0.236 -0.041 -0.034 -0.007 -0.016"
            " -0.000 -0.015\r\n",
            PopulationLine(text, 3));
}

TEST(ReportText, WideIndicesAndSizes) {
  const std::string text = ReportText(ZeroResults(100, 100));
  EXPECT_NE(std::string::npos, text.find(" RS[100]=  0.0000  RT[100] =  0.0000  RST[100]=  0.0000\r\n"));
  EXPECT_NE(std::string::npos, text.find("Rarefaction to:100\r\n"));
  EXPECT_NE(std::string::npos, text.find("seHk Pb[100]-1 DHs"));
  EXPECT_EQ(" 99    0", PopulationLine(text, 99).substr(0, 8));
  EXPECT_EQ(" 100    0", PopulationLine(text, 100).substr(0, 9));
}

TEST(ReportText, NegativeVarianceIsAnInvalidOperation) {
  Results data = ZeroResults(3, 2);
  data.VarHk[2] = -2;
  EXPECT_THROW(ReportText(data), EInvalidOp);
}

TEST(WriteReport, BuildsTheWholeTextBeforeTheFileIsTouched) {
  TempDir dir;
  Results results = ZeroResults(3, 2);
  WriteReport(results, dir.File("out.txt"));
  EXPECT_EQ(ReportText(results), ReadFile(dir.File("out.txt")));
  EXPECT_THROW(WriteReport(results, "/dev/full"), EInOutError);
  results.VarHk[1] = -1;
  EXPECT_THROW(WriteReport(results, dir.File("never.txt")), EInvalidOp);
  EXPECT_FALSE(std::filesystem::exists(dir.File("never.txt")));
}

}  // namespace
}  // namespace vantrel
