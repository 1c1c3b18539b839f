// The rarefaction curve as JSON, TSV and CSV: the exact texts of a small
// curve with undefined values and names that need quoting, the sizes g a
// file holds, the files that a name stands for, and the files written.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "base/Errors.h"
#include "base/Version.h"
#include "report/CurveExport.h"
#include "report/ResultTables.h"
#include "report/TableExport.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Two populations, g = 1 and 2; the second holds a single gene; n = 3.
RunProducts SmallCurve(const std::string& inputName = "in.txt") {
  RarefactionCurve curve;
  curve.LargestSize = 2;
  // Slot 0 of Populations and of each series is a filler, because populations and sizes g count
  // from 1. Resizing to 3 makes room for populations 1 and 2, and {{}, 1, 1.5} reads as 1 at g = 1
  // and 1.5 at g = 2.
  curve.Populations.resize(3);
  // After the name come Pb, Pb_se and Pb_private, in that order. An empty {} at a real size is an
  // undefined value: null in the JSON, an empty field in the delimited texts.
  curve.Populations[1] = {"A", {{}, 1, 1.5}, {{}, 0, 0.25}, {{}, 0.5, {}}};
  curve.Populations[2] = {"B, \"x\"", {{}, 1, {}}, {{}, 0, {}}, {{}, 0.125, {}}};
  curve.RT = {{}, 1, 1.75};
  curve.RS = {{}, 1, {}};
  curve.RST = {{}, {}, {}};
  RunProducts products;
  products.inputName = inputName;
  // Differs from LargestSize (2), so the JSON test can tell the rarefaction size from the last
  // size listed under g.
  products.results.RarefactionSize = 3;
  products.curve = curve;
  return products;
}

// Dereferences products.curve, so the products must hold a curve. The empty points argument asks
// for every size from 1 to LargestSize.
std::string CurveText(const RunProducts& products, char separator) {
  return DelimitedText(CurveTablesOf(*products.curve, CurveSizes(products.curve->LargestSize, {})).populations,
                       separator);
}
std::string PooledText(const RunProducts& products, char separator) {
  return DelimitedText(CurveTablesOf(*products.curve, CurveSizes(products.curve->LargestSize, {})).pooled,
                       separator);
}

TEST(CurveExport, Json) {
  RunProducts products = SmallCurve("in \"1\".txt");
  products.inputSha256 = "ab12";
  products.arguments = {"--curve", "c.json"};
  products.warnings = {"curve: a warning"};
  // The whole text is compared, so key order, spacing and the final line end are part of the
  // format. Quotes inside the input name and the population name must come out escaped with a
  // backslash.
  EXPECT_EQ(std::string("{\n  \"provenance\": {\"program\": \"vantrel\", \"version\": \"") + kVersion +
                "\", \"input\": \"in \\\"1\\\".txt\", \"input_sha256\": \"ab12\", "
                "\"arguments\": [\"--curve\", \"c.json\"], \"seed\": null},\n"
                "  \"rarefaction_size\": 3,\n"
                "  \"g\": [1, 2],\n"
                "  \"populations\": [\n"
                "    {\"population\": \"A\", \"Pb\": [1, 1.5], \"Pb_se\": [0, 0.25], \"Pb_private\": [0.5, null]},\n"
                "    {\"population\": \"B, \\\"x\\\"\", \"Pb\": [1, null], \"Pb_se\": [0, null], "
                "\"Pb_private\": [0.125, null]}\n  ],\n"
                "  \"pooled\": {\"RT\": [1, 1.75], \"RS\": [1, null], \"RST\": [null, null]},\n"
                "  \"warnings\": [\n    \"curve: a warning\"\n  ]\n}\n",
            CurveJson(products, {}));
}

TEST(CurveExport, SizesWritten) {
  struct Case {
    int32_t largest;
    std::optional<int32_t> points;
    std::vector<int32_t> sizes;
  };
  // The expected lists follow a step of largest / points rounded up: its multiples, with 1 put
  // first and the largest size last. For 10 and 3 the step is 4, giving 1, 4, 8, 10; for 12 and 3
  // it is also 4, but 12 is itself a multiple and is listed once. A largest size of 0 gives no
  // sizes at all.
  const Case cases[] = {
      {0, 1000, {}},
      {1, 1, {1}},
      {4, 4, {1, 2, 3, 4}},
      {5, 4, {1, 2, 4, 5}},
      {10, 3, {1, 4, 8, 10}},
      {12, 3, {1, 4, 8, 12}},
      {7, 1, {1, 7}},
      {7, {}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    // A 0 in the failure message stands for a case without a points limit.
    EXPECT_EQ(c.sizes, CurveSizes(c.largest, c.points)) << c.largest << " " << c.points.value_or(0);
  }
  // Every size of a curve in the millions, and sizes near the largest
  // number, without overflow: at most points + 2 of them, n the last.
  for (const int32_t largest : {5000000, INT32_MAX - 1, INT32_MAX}) {
    // Near INT32_MAX the multiple after the last one that fits can exceed 32 bits, so a loop that
    // steps in int32_t would overflow before it could stop.
    const std::vector<int32_t> sizes = CurveSizes(largest, kCurvePoints);
    EXPECT_LE(sizes.size(), static_cast<std::size_t>(kCurvePoints) + 2);
    EXPECT_EQ(1, sizes.front());
    EXPECT_EQ(largest, sizes.back());
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // Together with the sorted check this makes the sizes strictly increasing: no size may appear
    // twice, even where 1 or the largest is also a multiple of the step.
    EXPECT_EQ(sizes.end(), std::adjacent_find(sizes.begin(), sizes.end()));
  }
  // 1001 is what a step of 5000 gives: size 1, then the thousand multiples from 5000 to 5000000.
  EXPECT_EQ(1001u, CurveSizes(5000000, kCurvePoints).size());
  // A file at fewer sizes holds the values of those sizes.
  RunProducts products = SmallCurve();
  // One point over a largest size of 2 gives a step of 2, hence sizes 1 and 2.
  EXPECT_NE(std::string::npos, CurveJson(products, 1).find("\"g\": [1, 2],\n"));
  // The series still hold their value for g = 2, so the next check shows that the sizes written
  // follow LargestSize and not the length of the series.
  products.curve->LargestSize = 1;
  EXPECT_NE(std::string::npos, CurveJson(products, 1).find("\"g\": [1],\n  \"populations\": [\n"
                                                           "    {\"population\": \"A\", \"Pb\": [1], "));
}

TEST(CurveExport, Tables) {
  // The name with a comma and quotes is quoted, its inner quotes doubled, in the tab-separated
  // text too. Undefined values leave their fields empty but keep the separators, so each row has
  // five fields.
  EXPECT_EQ("population\tg\tPb\tPb_se\tPb_private\n"
            "A\t1\t1\t0\t0.5\n"
            "A\t2\t1.5\t0.25\t\n"
            "\"B, \"\"x\"\"\"\t1\t1\t0\t0.125\n"
            "\"B, \"\"x\"\"\"\t2\t\t\t\n",
            CurveText(SmallCurve(), '\t'));
  EXPECT_EQ("population,g,Pb,Pb_se,Pb_private\n"
            "A,1,1,0,0.5\n"
            "A,2,1.5,0.25,\n"
            "\"B, \"\"x\"\"\",1,1,0,0.125\n"
            "\"B, \"\"x\"\"\",2,,,\n",
            CurveText(SmallCurve(), ','));
  EXPECT_EQ("g,RT,RS,RST\n1,1,1,\n2,1.75,,\n", PooledText(SmallCurve(), ','));
  // A name that a spreadsheet would run is text; the JSON keeps it.
  RunProducts formula = SmallCurve();
  formula.curve->Populations[1].Name = "=A";
  // Position 0 means that the text starts with these lines. The name gains a leading apostrophe
  // and is quoted, while the JSON below keeps it as "=A".
  EXPECT_EQ(0u, CurveText(formula, ',').find("population,g,Pb,Pb_se,Pb_private\n\"'=A\",1,1,0,0.5\n"));
  EXPECT_NE(std::string::npos, CurveJson(formula, {}).find("{\"population\": \"=A\", "));
}

TEST(CurveExport, FilesFromTheName) {
  const RunProducts curve = SmallCurve();
  struct Case {
    const char* path;
    std::vector<std::string> files;
  };
  // The extension is recognised in either case and kept as written. ".pooled" goes before the
  // extension of the last path component, so the dot in the directory "a.b" plays no part. The
  // delimited forms add a provenance file; the JSON carries its provenance inside.
  const Case cases[] = {
      {"curve.json", {"curve.json"}},
      {"out/curve.TSV", {"out/curve.TSV", "out/curve.pooled.TSV", "out/curve.TSV.provenance.json"}},
      {"a.b/curve.csv", {"a.b/curve.csv", "a.b/curve.pooled.csv", "a.b/curve.csv.provenance.json"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const FileText& file : CurveFiles(curve, c.path, {})) names.push_back(file.path);
    EXPECT_EQ(c.files, names) << c.path;
  }
  // Without an extension on the file name the suffix goes at the end, even though the directory's
  // name has one.
  EXPECT_EQ("a.json/curve.pooled", PooledCurvePath("a.json/curve"));
  EXPECT_THROW_MSG(CurveFiles(curve, "curve.txt", {}), EInOutError,
                   "Cannot write 'curve.txt': a curve file name ends in .json, .tsv or .csv");
}

TEST(CurveExport, WritesOneFileOrTwo) {
  TempDir dir;
  const RunProducts curve = testing::TableProducts(testing::ThreeByThree(), "t.txt",
                                                   {CurveExtent::Whole, false, {}});
  WriteCurve(curve, dir.File("c.json"), {});
  EXPECT_EQ(CurveJson(curve, {}), ReadFile(dir.File("c.json")));
  // Valid JSON for a reader other than ours.
  const std::string check = "python3 -c 'import json, sys; json.load(open(sys.argv[1]))' '" +
                            dir.File("c.json") + "'";
  // The paths stand between single quotes for the shell. A status of 0 needs python3 on the
  // machine and a file that its parser accepts.
  EXPECT_EQ(0, std::system(check.c_str()));

  WriteCurve(curve, dir.File("c.csv"), {});
  EXPECT_EQ(CurveText(curve, ','), ReadFile(dir.File("c.csv")));
  EXPECT_EQ(PooledText(curve, ','), ReadFile(dir.File("c.pooled.csv")));

  // The pooled file cannot be written: neither file changes.
  std::filesystem::create_directory(dir.File("d.pooled.tsv"));
  testing::WriteFile(dir.File("d.tsv"), "before");
  EXPECT_THROW(WriteCurve(curve, dir.File("d.tsv"), {}), EInOutError);
  EXPECT_EQ("before", ReadFile(dir.File("d.tsv")));
}

}  // namespace
}  // namespace vantrel
