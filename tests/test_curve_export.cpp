// The rarefaction curve as JSON, TSV and CSV: the exact texts of a small
// curve with undefined values and names that need quoting, the files that
// a name stands for, and the files written.
#include <filesystem>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "base/Errors.h"
#include "base/Version.h"
#include "report/CurveExport.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Two populations, g = 1 and 2; the second holds a single gene.
RarefactionCurve SmallCurve() {
  RarefactionCurve curve;
  curve.LargestSize = 2;
  curve.Populations.resize(3);
  curve.Populations[1] = {"A", {{}, 1, 1.5}, {{}, 0, 0.25}, {{}, 0.5, {}}};
  curve.Populations[2] = {"B, \"x\"", {{}, 1, {}}, {{}, 0, {}}, {{}, 0.125, {}}};
  curve.RT = {{}, 1, 1.75};
  curve.RS = {{}, 1, {}};
  curve.RST = {{}, {}, {}};
  return curve;
}

TEST(CurveExport, Json) {
  EXPECT_EQ(std::string("{\"vantrel\": \"") + kVersion +
                "\", \"input\": \"in \\\"1\\\".txt\", \"g\": [1, 2],\n"
                "\"populations\": [\n"
                "{\"name\": \"A\", \"Pb\": [1, 1.5], \"sePb\": [0, 0.25], \"private\": [0.5, null]},\n"
                "{\"name\": \"B, \\\"x\\\"\", \"Pb\": [1, null], \"sePb\": [0, null], "
                "\"private\": [0.125, null]}],\n"
                "\"pooled\": {\"RT\": [1, 1.75], \"RS\": [1, null], \"RST\": [null, null]}}\n",
            CurveJson(SmallCurve(), "in \"1\".txt"));
}

TEST(CurveExport, Tables) {
  EXPECT_EQ("population\tg\tPb\tsePb\tprivate\n"
            "A\t1\t1\t0\t0.5\n"
            "A\t2\t1.5\t0.25\t\n"
            "\"B, \"\"x\"\"\"\t1\t1\t0\t0.125\n"
            "\"B, \"\"x\"\"\"\t2\t\t\t\n",
            CurveTable(SmallCurve(), '\t'));
  EXPECT_EQ("population,g,Pb,sePb,private\n"
            "A,1,1,0,0.5\n"
            "A,2,1.5,0.25,\n"
            "\"B, \"\"x\"\"\",1,1,0,0.125\n"
            "\"B, \"\"x\"\"\",2,,,\n",
            CurveTable(SmallCurve(), ','));
  EXPECT_EQ("g,RT,RS,RST\n1,1,1,\n2,1.75,,\n", PooledCurveTable(SmallCurve(), ','));
  // A name that a spreadsheet would run is text; the JSON keeps it.
  RarefactionCurve formula = SmallCurve();
  formula.Populations[1].Name = "=A";
  EXPECT_EQ(0u, CurveTable(formula, ',').find("population,g,Pb,sePb,private\n\"'=A\",1,1,0,0.5\n"));
  EXPECT_NE(std::string::npos, CurveJson(formula, "in.txt").find("{\"name\": \"=A\", "));
}

TEST(CurveExport, FilesFromTheName) {
  const RarefactionCurve curve = SmallCurve();
  struct Case {
    const char* path;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"curve.json", {"curve.json"}},
      {"out/curve.TSV", {"out/curve.TSV", "out/curve.pooled.TSV"}},
      {"a.b/curve.csv", {"a.b/curve.csv", "a.b/curve.pooled.csv"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const FileText& file : CurveFiles(curve, c.path, "in.txt")) names.push_back(file.path);
    EXPECT_EQ(c.files, names) << c.path;
  }
  EXPECT_EQ("a.json/curve.pooled", PooledCurvePath("a.json/curve"));
  EXPECT_THROW_MSG(CurveFiles(curve, "curve.txt", "in.txt"), EInOutError,
                   "Cannot write 'curve.txt': a curve file name ends in .json, .tsv or .csv");
}

TEST(CurveExport, WritesOneFileOrTwo) {
  TempDir dir;
  const RarefactionCurve curve = ComputeRarefactionCurve(testing::ThreeByThree());
  WriteCurve(curve, dir.File("c.json"), "t.txt");
  EXPECT_EQ(CurveJson(curve, "t.txt"), ReadFile(dir.File("c.json")));
  // Valid JSON for a reader other than ours.
  const std::string check = "python3 -c 'import json, sys; json.load(open(sys.argv[1]))' '" +
                            dir.File("c.json") + "'";
  EXPECT_EQ(0, std::system(check.c_str()));

  WriteCurve(curve, dir.File("c.csv"), "t.txt");
  EXPECT_EQ(CurveTable(curve, ','), ReadFile(dir.File("c.csv")));
  EXPECT_EQ(PooledCurveTable(curve, ','), ReadFile(dir.File("c.pooled.csv")));

  // The pooled file cannot be written: neither file changes.
  std::filesystem::create_directory(dir.File("d.pooled.tsv"));
  testing::WriteFile(dir.File("d.tsv"), "before");
  EXPECT_THROW(WriteCurve(curve, dir.File("d.tsv"), "t.txt"), EInOutError);
  EXPECT_EQ("before", ReadFile(dir.File("d.tsv")));
}

}  // namespace
}  // namespace vantrel
