// The table files: their exact layout on a small table, every value read
// back (with strtod) to the very double of the results on random tables and
// on every reference input that completes, the delimited files as Python's
// csv module reads them, and the format from the file name.
#include "report/TableExport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "TestSupport.h"
#include "analysis/RarefactionCurve.h"
#include "base/Errors.h"
#include "base/Sha256.h"
#include "base/Version.h"
#include "input/InputFile.h"
#include "base/OutputText.h"
#include "report/Report.h"

namespace vantrel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// ---------------------------------------------------------------------------
// A JSON reader for what the exports write: objects (members kept in order),
// arrays, strings and numbers, the numbers kept as their text.

struct Json {
  enum Kind { Object, Array, String, Number, Literal };  // Literal: null, true, false
  explicit Json(Kind k, std::string t = {}) : kind(k), text(std::move(t)) {}

  // Tells which field holds the value: text for a String, Number or Literal, members for an
  // Object, items for an Array. The other fields stay empty.
  Kind kind;
  std::string text;  // a string's value, a number's text
  // A list of pairs instead of a map, so that the order in the file survives and can be compared
  // with the order of the columns.
  std::vector<std::pair<std::string, Json>> members;
  std::vector<Json> items;

  // The names in file order. Comparing this whole list makes a missing, additional or moved member
  // fail.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& member : members) keys.push_back(member.first);
    return keys;
  }
  // Searches from the front, so the first of two equal names wins. An absent name throws instead
  // of giving an empty value that a later check might accept.
  const Json& operator[](const std::string& key) const {
    for (const auto& member : members) {
      if (member.first == key) return member.second;
    }
    throw std::runtime_error("no member " + key);
  }
};

// Reads by recursive descent: Document asks for one Value, and Value calls itself for the parts of
// objects and arrays. The methods share the position at_, and each leaves it just after what it
// has consumed. Any error throws with the byte position, so there is no partly read result.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}

  Json Document() {
    Json value = Value();
    SkipSpace();
    if (at_ != text_.size()) Fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }
  // Only spaces and newlines count as space here. A tab or carriage return between tokens
  // therefore fails the reading, which is stricter than JSON itself.
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) ++at_;
  }
  // Moves past c only if it comes next; leading space is skipped in either case. This lets Value
  // try one opening character after another.
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }

  Json Value() {
    SkipSpace();
    if (Take('{')) {
      Json object(Json::Object);
      if (Take('}')) return object;
      // The loop wants another member after each comma, so a trailing comma fails: StringValue
      // then finds the closing brace where a quote must stand.
      do {
        SkipSpace();
        std::string key = StringValue();
        Expect(':');
        object.members.emplace_back(std::move(key), Value());
      } while (Take(','));
      Expect('}');
      return object;
    }
    if (Take('[')) {
      Json array(Json::Array);
      if (Take(']')) return array;
      // As with objects, a comma must be followed by a value; in "[1,]" the last Value finds empty
      // text, which the number pattern refuses.
      do array.items.push_back(Value());
      while (Take(','));
      Expect(']');
      return array;
    }
    if (at_ < text_.size() && text_[at_] == '"') return Json(Json::String, StringValue());
    for (const char* literal : {"null", "true", "false"}) {
      // Compares only a prefix. In a list, "nullx" gives null here and then fails at the x, where
      // a comma or bracket must come.
      if (text_.compare(at_, std::strlen(literal), literal) == 0) {
        at_ += std::strlen(literal);
        return Json(Json::Literal, literal);
      }
    }
    // The number grammar of JSON: "-0.5e-3" passes, while "01", ".5", "+1", "nan" and "inf" do
    // not. Being static, the pattern is compiled once.
    static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    // A number runs to the next delimiter, and the whole stretch must match the pattern, so stray
    // characters right after the digits are reported with it.
    const std::size_t end = text_.find_first_of(",]} \n", at_);
    Json value(Json::Number, text_.substr(at_, end - at_));
    if (!std::regex_match(value.text, number)) Fail("not a JSON number: " + value.text);
    at_ = end;
    return value;
  }

  // Expects at_ on the opening quote and leaves it after the closing one. Value has already seen
  // the quote when it reads a string value, but not when it reads a member's name, hence the
  // check.
  std::string StringValue() {
    if (text_[at_++] != '"') Fail("expected a string");
    std::string value;
    for (;;) {
      if (at_ >= text_.size()) Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return value;
      // The cast matters where char is signed: bytes of UTF-8 sequences from 0x80 up would be
      // negative and be refused as control characters. They pass through unchanged instead.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        value += c;
        continue;
      }
      const char escape = text_[at_++];
      if (escape == 'u') {
        const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
        if (code >= 0x80) Fail("escape beyond ASCII");
        value += static_cast<char>(code);
        at_ += 4;
      } else if (std::string_view("\"\\/").find(escape) != std::string_view::npos) {
        value += escape;
      } else {
        // The two strings run in parallel: 'n' is at index 2 of from, and index 2 of to is the
        // newline. A change to one needs the same change to the other.
        const std::string_view from = "bfnrt", to = "\b\f\n\r\t";
        const std::size_t which = from.find(escape);
        if (which == std::string_view::npos) Fail("unknown escape");
        value += to[which];
      }
    }
  }

  // A reference, not a copy: the text must live until Document returns. The Json returned holds
  // its own strings, so a temporary text in the same expression is enough.
  const std::string& text_;
  std::size_t at_ = 0;
};

// The rows of a delimited file, its fields unquoted as RFC 4180 says.
std::vector<std::vector<std::string>> ReadDelimited(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // True between an opening quote and its closing one. There separators and line ends are data, so
  // a name with a newline stays one field.
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        // A doubled quote inside quotes stands for one, and the second is skipped. The field "say
        // ""hi""" is read as say "hi".
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator || c == '\n') {
      // A line end closes the field and then the row, and exchange leaves both empty for the next.
      // Two separators in a row thus give an empty field, which is how an undefined value shows.
      row.push_back(std::exchange(field, {}));
      if (c == '\n') rows.push_back(std::exchange(row, {}));
    } else {
      field += c;
    }
  }
  // Rows are stored only at a line end, so what is left here would otherwise be dropped without
  // notice.
  EXPECT_TRUE(field.empty() && row.empty()) << "the last line has no line end";
  return rows;
}

// ---------------------------------------------------------------------------
// What the table files must hold, stated from the products: every name and
// the double it stands for, or none where the value is undefined.

using Values = std::vector<std::pair<std::string, std::optional<double>>>;

// The order counts, since the rows are compared by position: RS is at index 8 and RST at 10. The
// row called RT takes its value from the field Pbt.
Values ExpectedTotals(const Results& r) {
  return {{"NbAll", r.NbAll}, {"NbPop", r.NbPop}, {"Tot", r.Tot}, {"MeanN", r.MeanN},
          {"HarmonicN", r.HarmonicN}, {"hS", r.hS}, {"hT", r.hT}, {"Gst", r.Gst},
          {"RS", r.RS}, {"RT", r.Pbt}, {"RST", r.RST}};
}

// A population's values, with the rarefaction curve's at n after Pb.
Values ExpectedPopulation(const RunProducts& products, int32_t p) {
  const Results& r = products.results;
  // Hk_se is computed here as the square root of VarHk, and the exported text must read back to
  // exactly that double.
  Values values = {{"N", r.N[p]}, {"NAll", r.NAll[p]}, {"Hk", r.Hk[p]}, {"VarHk", r.VarHk[p]},
                   {"Hk_se", std::sqrt(r.VarHk[p])}};
  // Pb is undefined where the population holds fewer genes than n.
  values.emplace_back("Pb", r.N[p] < r.RarefactionSize ? std::nullopt : std::optional(r.Pb[p]));
  // The two curve columns exist only if the products carry a curve, so the header changes with the
  // run.
  if (products.curve) {
    const int32_t n = r.RarefactionSize;
    const PopulationCurve& curve = products.curve->Populations[p];
    // Guards the indexing by n below. If the curve does not reach n, the columns stay but their
    // values are undefined.
    const bool reached = n >= 1 && n <= products.curve->LargestSize;
    values.emplace_back("Pb_se", reached ? curve.SePb[n] : std::nullopt);
    values.emplace_back("Pb_private", reached ? curve.Private[n] : std::nullopt);
  }
  const Values rest = {{"DHs", r.DHs[p]}, {"DHt", r.DHt[p]}, {"DGst", r.DGst[p]}, {"Ct", r.Ct[p]},
                       {"Cs", r.Cs[p]},   {"Cd", r.Cd[p]},   {"Crt", r.Crt[p]},   {"Crs", r.Crs[p]},
                       {"Crd", r.Crd[p]}};
  // Appended last because Columns takes the order of the header from this list.
  values.insert(values.end(), rest.begin(), rest.end());
  return values;
}

// The columns of a table of these values: the row's name first, the note last.
std::vector<std::string> Columns(const std::string& first, const Values& values) {
  std::vector<std::string> names = {first};
  for (const auto& value : values) names.push_back(value.first);
  // The note has no entry among the values, so a row has two cells more than there are values: the
  // name in front and the note behind.
  names.push_back("note");
  return names;
}

// Checks that text reads back with strtod, whole, to the very bits of value,
// and that an undefined value is written as `missing`.
void ExpectReadsBackTo(const std::optional<double>& value, const std::string& text, const std::string& what,
                       const std::string& missing = "") {
  // An undefined value must appear as the agreed text: the empty default for delimited files,
  // "null" for JSON. A number such as 0 or nan in its place fails.
  if (!value) {
    EXPECT_EQ(missing, text) << what;
    return;
  }
  char* end = nullptr;
  const double back = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so end must be at the terminator. Empty text
  // would also satisfy that, hence the separate test.
  EXPECT_TRUE(!text.empty() && *end == '\0') << what << ": '" << text << "'";
  // Comparing bits tells -0 from 0 and lets a NaN equal itself, neither of which == on doubles
  // would do.
  EXPECT_EQ(std::bit_cast<uint64_t>(*value), std::bit_cast<uint64_t>(back))
      << what << ": '" << text << "' for " << *value;
}

// Fits products without a bootstrap only: the list of members has no "bootstrap", and the seed
// must be null. The ASSERT checks protect the indexing after them, but leave just this function,
// so the caller goes on to the delimited files.
void ExpectJsonHolds(const RunProducts& products, const std::string& text) {
  const Results& results = products.results;
  const Json json = JsonReader(text).Document();
  ASSERT_EQ((std::vector<std::string>{"provenance", "rarefaction_size", "populations", "totals", "warnings"}),
            json.Keys());
  const Json& provenance = json["provenance"];
  ASSERT_EQ((std::vector<std::string>{"program", "version", "input", "input_sha256", "arguments", "seed"}),
            provenance.Keys());
  EXPECT_EQ("vantrel", provenance["program"].text);
  EXPECT_EQ(kVersion, provenance["version"].text);
  // The reader keeps strings and numbers alike as text, so without the kind an input name written
  // without quotes, such as 7, would pass.
  EXPECT_EQ(Json::String, provenance["input"].kind);
  EXPECT_EQ(products.inputName, provenance["input"].text);
  EXPECT_EQ(products.inputSha256, provenance["input_sha256"].text);
  std::vector<std::string> arguments;
  for (const Json& item : provenance["arguments"].items) arguments.push_back(item.text);
  EXPECT_EQ(products.arguments, arguments);
  EXPECT_EQ("null", provenance["seed"].text);
  EXPECT_EQ(std::to_string(results.RarefactionSize), json["rarefaction_size"].text);
  const Values totals = ExpectedTotals(results);
  ASSERT_EQ(totals.size(), json["totals"].items.size());
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const Json& row = json["totals"].items[i];
    // The placeholder value serves only to build the expected names: statistic, value, note.
    ASSERT_EQ(Columns("statistic", {{"value", {}}}), row.Keys());
    EXPECT_EQ(totals[i].first, row["statistic"].text);
    ExpectReadsBackTo(totals[i].second, row["value"].text, totals[i].first);
  }
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop), json["populations"].items.size());
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    // Populations count from 1 in the results but from 0 in the JSON list.
    const Json& population = json["populations"].items[p - 1];
    const Values values = ExpectedPopulation(products, p);
    ASSERT_EQ(Columns("population", values), population.Keys());
    EXPECT_EQ(Json::String, population["population"].kind);
    EXPECT_EQ(results.PopulationNames[p], population["population"].text);
    for (const auto& [name, value] : values) {
      // Separates a bare number or null from the same characters in quotes, which the text alone
      // would not show.
      EXPECT_EQ(value ? Json::Number : Json::Literal, population[name].kind);
      ExpectReadsBackTo(value, population[name].text, "population " + std::to_string(p) + " " + name, "null");
    }
  }
  std::vector<std::string> warnings;
  for (const Json& item : json["warnings"].items) warnings.push_back(item.text);
  EXPECT_EQ(products.warnings, warnings);
}

// Takes the text of both tables, so it serves for text made in memory as well as for files read
// back from disk.
void ExpectDelimitedHolds(const RunProducts& products, const std::string& populations,
                          const std::string& totals, char separator) {
  const Results& results = products.results;
  const auto rows = ReadDelimited(populations, separator);
  ASSERT_EQ(static_cast<std::size_t>(results.NbPop) + 1, rows.size());
  // The header can be taken from population 1, since the columns depend on the run and not on the
  // population.
  EXPECT_EQ(Columns("population", ExpectedPopulation(products, 1)), rows[0]);
  for (int32_t p = 1; p <= results.NbPop; ++p) {
    const Values values = ExpectedPopulation(products, p);
    ASSERT_EQ(values.size() + 2, rows[p].size()) << populations;
    // Delimited files hold the name as NameCell gives it, while the JSON check compares with the
    // name itself.
    EXPECT_EQ(NameCell(results.PopulationNames[p]), rows[p][0]);
    for (std::size_t i = 0; i < values.size(); ++i) {
      ExpectReadsBackTo(values[i].second, rows[p][i + 1], "row " + std::to_string(p) + " " + values[i].first);
    }
  }
  const auto totalRows = ReadDelimited(totals, separator);
  const Values expected = ExpectedTotals(results);
  ASSERT_EQ(expected.size() + 1, totalRows.size());
  EXPECT_EQ((std::vector<std::string>{"statistic", "value", "note"}), totalRows[0]);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(3u, totalRows[i + 1].size());
    EXPECT_EQ(expected[i].first, totalRows[i + 1][0]);
    ExpectReadsBackTo(expected[i].second, totalRows[i + 1][1], expected[i].first);
  }
}

// Every export format of these products read back.
void ExpectExportsHold(const RunProducts& products) {
  // The tables are built once and written with both separators, so a difference between TSV and
  // CSV can only come from DelimitedText.
  ExpectJsonHolds(products, JsonText(products));
  const ResultTables tables = ResultTablesOf(products);
  for (const char separator : {'\t', ','}) {
    ExpectDelimitedHolds(products, DelimitedText(tables.populations, separator),
                         DelimitedText(tables.totals, separator), separator);
  }
}

// Population names that need quoting or escaping somewhere.
const std::vector<std::string> kAwkwardNames = {
    "plot 13", "a,b", "tab\there", "say \"hi\"", "two\nlines", "semi;colon",
    "back\\slash", "Ocotea wh\xc3\xadtei", "", "ctrl\x01", "=HYPERLINK(\"x\")", "-2+3", "@SUM(A1)"};

// ---------------------------------------------------------------------------

TEST(TableExport, FilesOfTheThreeByThreeTable) {
  RunProducts products = testing::TableProducts(testing::ThreeByThree());
  // These fields are set to fixed values because the JSON fixture contains them. The quotes in the
  // last argument make the fixture cover escaping too.
  products.warnings = {"in.txt:5: a warning"};
  products.inputSha256 = Sha256Hex(testing::kThreeByThreeText);
  products.arguments = {"--table", "t.json", "in.txt", "out \"1\".txt"};
  const ResultTables tables = ResultTablesOf(products);
  EXPECT_EQ(ReadFile(testing::Fixture("three-by-three.json")), JsonText(products));
  EXPECT_EQ(ReadFile(testing::Fixture("three-by-three.tsv")), DelimitedText(tables.populations, '\t'));
  EXPECT_EQ(ReadFile(testing::Fixture("three-by-three.totals.tsv")), DelimitedText(tables.totals, '\t'));
  // The CSV files differ only by their separator.
  std::string csv = ReadFile(testing::Fixture("three-by-three.tsv"));
  // Works only while no cell of this table holds a tab, comma or quote; otherwise the quoting
  // could differ as well as the separator.
  std::replace(csv.begin(), csv.end(), '\t', ',');
  EXPECT_EQ(csv, DelimitedText(tables.populations, ','));
  ExpectExportsHold(products);
}

// The JSON rows hold exactly the columns of the TSV and CSV files, in their
// order, and the same values: a number's text, null for an empty cell,
// true or false for TRUE or FALSE; with every column there is (the curve
// at n, the jackknife, the bootstrap).
TEST(TableExport, JsonRowsHoldTheColumnsOfTheDelimitedFiles) {
  // Each inner list is a row of counts with a column per population, so the populations hold 5, 4,
  // 2 and 6 genes. With n = 3 the third falls short, and its Pb is among the missing values.
  const InputTable table = testing::TableData({{3, 0, 1, 4}, {1, 3, 1, 0}, {1, 1, 0, 2}}, 3);
  const RunProducts products = testing::TableProducts(
      table, "in.txt", {CurveExtent::AtRarefactionSize, true, BootstrapOptions{1, 7, 0.95}});
  const Json json = JsonReader(JsonText(products)).Document();
  ASSERT_EQ((std::vector<std::string>{"provenance", "rarefaction_size", "populations", "totals", "bootstrap",
                                      "warnings"}),
            json.Keys());
  EXPECT_EQ("7", json["provenance"]["seed"].text);
  const ResultTables tables = ResultTablesOf(products);
  int missing = 0;
  // Pairs each JSON list with the table model that the delimited text is made from, so one loop
  // covers both tables.
  for (const auto& [key, model] : {std::pair{"populations", &tables.populations}, {"totals", &tables.totals}}) {
    for (const char separator : {'\t', ','}) {
      const auto rows = ReadDelimited(DelimitedText(*model, separator), separator);
      const std::vector<Json>& items = json[key].items;
      ASSERT_EQ(rows.size(), items.size() + 1) << key;
      for (std::size_t r = 0; r < items.size(); ++r) {
        ASSERT_EQ(rows[0], items[r].Keys()) << key;
        for (std::size_t c = 0; c < rows[0].size(); ++c) {
          const Json& value = items[r][rows[0][c]];
          const std::string& cell = rows[r + 1][c];
          // The kind is tested along with the text, so that a string reading "null" is not
          // mistaken for a missing value.
          if (value.kind == Json::Literal && value.text == "null") {
            EXPECT_EQ("", cell) << key << " " << rows[0][c];
            ++missing;
          } else if (value.kind == Json::String) {
            // Applies to any string cell, the notes and statistic names included, and not just to
            // population names.
            EXPECT_EQ(NameCell(value.text), cell) << key << " " << rows[0][c];
          } else if (value.kind == Json::Literal && (value.text == "true" || value.text == "false")) {
            EXPECT_EQ(value.text == "true" ? "TRUE" : "FALSE", cell) << key << " " << rows[0][c];  // R's logicals
          } else {
            EXPECT_EQ(value.text, cell) << key << " " << rows[0][c];
          }
        }
      }
    }
  }
  // One replicate: no bootstrap standard error, and the totals the
  // jackknife does not cover.
  EXPECT_GT(missing, 0);
}

// Where a population holds fewer genes than n, every format leaves its Pb
// and the curve's values at n out (null in JSON, an empty cell in TSV and
// CSV) and says why in its note; the notes of RS and RST say that RS
// includes it.
TEST(TableExport, UndefinedValuesAreLeftOutWithTheirReason) {
  // Population 3 holds 2 genes, fewer than n = 4.
  const RunProducts products = testing::TableProducts(testing::TableData({{3, 1, 1}, {4, 2, 1}, {1, 2, 0}}, 4));
  // Makes sure that the table really produces the case: population 3 holds 1 + 1 + 0 = 2 genes and
  // has no value at 4, while population 1 with 3 + 4 + 1 = 8 has one.
  ASSERT_FALSE(products.curve->Populations[3].SePb[4]);
  ASSERT_TRUE(products.curve->Populations[1].SePb[4]);
  ExpectExportsHold(products);
  const std::string small = "the population holds 2 genes, fewer than n = 4";
  // Expected for population 1, which has enough genes itself but whose note still names the
  // shortfall elsewhere.
  const std::string other = "a population holds fewer genes than n = 4";
  const std::string rs = "the mean includes 1 population holding fewer genes than n = 4, whose Pb is undefined";
  const std::string rst = "formed from RS, whose mean includes 1 population holding fewer genes than n = 4, "
                          "whose Pb is undefined";
  // (format, population 1's note, population 3's note, RS's, RST's, population 3's Pb)
  std::vector<std::vector<std::string>> seen;
  const Json json = JsonReader(JsonText(products)).Document();
  const Json& totals = json["totals"];
  // Items 8 and 10 are RS and RST, as checked at the end of this test. In the delimited rows the
  // header moves them to 9 and 11.
  seen.push_back({"json", json["populations"].items[0]["note"].text, json["populations"].items[2]["note"].text,
                  totals.items[8]["note"].text, totals.items[10]["note"].text,
                  json["populations"].items[2]["Pb"].text});
  const ResultTables tables = ResultTablesOf(products);
  for (const char separator : {'\t', ','}) {
    const auto rows = ReadDelimited(DelimitedText(tables.populations, separator), separator);
    const auto totalRows = ReadDelimited(DelimitedText(tables.totals, separator), separator);
    // Finds the column by its name, so that new columns before it do no harm. If Pb were absent,
    // the index would equal the row's length and at() would throw.
    const std::size_t pb = std::find(rows[0].begin(), rows[0].end(), "Pb") - rows[0].begin();
    seen.push_back({std::string(1, separator), rows[1].back(), rows[3].back(), totalRows[9].back(),
                    totalRows[11].back(), rows[3].at(pb)});
  }
  for (const auto& format : seen) {
    // The first entry is only the format's tag and is compared with itself. It also selects how a
    // missing Pb must look.
    EXPECT_EQ((std::vector<std::string>{format[0], other, small, rs, rst, format[0] == "json" ? "null" : ""}),
              format);
  }
  EXPECT_EQ("RS", totals.items[8]["statistic"].text);
  EXPECT_EQ("RST", totals.items[10]["statistic"].text);
}

TEST(TableExport, NoWarningsIsAnEmptyList) {
  const std::string json = JsonText(testing::TableProducts(testing::ThreeByThree()));
  // The pattern also fixes the warnings as the last member, directly before the closing brace and
  // the final newline.
  EXPECT_NE(std::string::npos, json.find("\n  \"warnings\": []\n}\n"));
}

TEST(TableExport, EveryValueOfRandomTablesReadsBackToTheStoredDouble) {
  std::mt19937 random(20261216);
  int completed = 0;
  // Stops at the first table that fails, which keeps the output to one case.
  for (int i = 0; i < 1500 && !HasFailure(); ++i) {
    InputTable table = testing::RandomTable(random, std::uniform_int_distribution<int32_t>(3, 9)(random),
                                            std::uniform_int_distribution<int32_t>(1, 8)(random));
    if (i % 2 == 0) {
      // Index 0 is a filler, since populations count from 1. Names are drawn with repetition, so
      // two populations may share one.
      table.PopulationNames.assign(1, "");
      for (int32_t p = 1; p <= table.NbPop; ++p) {
        table.PopulationNames.push_back(kAwkwardNames[random() % kAwkwardNames.size()]);
      }
    }
    RunProducts products;
    try {
      products = testing::TableProducts(table, kAwkwardNames[i % kAwkwardNames.size()]);
      ReportText(products.results);  // a run writes table files only after its report
    } catch (const Exception&) {
      // Only the making of the products and the report is inside the try. An exception from the
      // exports themselves is not skipped and fails the test.
      continue;  // the failures of a run and a report are tested elsewhere
    }
    SCOPED_TRACE("table " + std::to_string(i));
    ++completed;
    products.warnings = kAwkwardNames;
    products.arguments = kAwkwardNames;
    ExpectExportsHold(products);
  }
  // As failing tables are skipped, this bound keeps the test from passing with hardly any table
  // compared.
  EXPECT_GT(completed, 300);
}

TEST(TableExport, EveryValueOfTheReferenceInputsReadsBackToTheStoredDouble) {
  const std::filesystem::path folder = VANTREL_CONFORMANCE;
  if (!std::filesystem::exists(folder / "outcomes.tsv")) {
    GTEST_SKIP() << "the reference inputs are not there: " << folder
                 << " (configure with -DVANTREL_CONFORMANCE_DIR=...)";
  }
  int completed = 0, expected = 0;
  for (const auto& row : ReadDelimited(ReadFile(folder / "outcomes.tsv"), '\t')) {
    // The first column names the input and the second its outcome; at() throws on a row too short
    // to have one.
    if (row.at(1) != "ok") continue;
    ++expected;
    SCOPED_TRACE(row[0]);
    const std::string input = (folder / "inputs" / (row[0] + ".txt")).string();
    ExpectExportsHold(testing::TableProducts(ReadInputFile(input), input));
    ++completed;
    if (HasFailure()) break;
  }
  // An outcome list without a single "ok" row would otherwise pass with nothing checked.
  EXPECT_GT(completed, 0);
  EXPECT_EQ(expected, completed);
}

TEST(TableExport, DelimitedFilesAsPythonsCsvModuleReadsThem) {
  TempDir dir;
  // Two rows of 13 counts, a column for each of the 13 awkward names. Adding a name to that list
  // needs another count in both rows.
  InputTable table = testing::TableData(
      {{2, 0, 1, 4, 1, 1, 2, 3, 1, 1, 2, 1, 3}, {1, 3, 1, 0, 2, 1, 1, 1, 5, 2, 1, 2, 1}}, 2);
  table.PopulationNames = {""};
  for (const std::string& name : kAwkwardNames) table.PopulationNames.push_back(name);
  const RunProducts products = testing::TableProducts(table, "in.csv");
  // Three paths, but the CSV and TSV ones also bring a totals file each, which the script reads as
  // well.
  WriteTableFiles(products, {dir.File("t.csv"), dir.File("t.tsv"), dir.File("t.json")});
  // Python prints the rows of each file, fields separated by byte 31, rows
  // by byte 30, files by byte 29, then the JSON file's population names.
  const std::string script =
      "import csv, json, sys\n"
      "files = []\n"
      "for path, dialect in ((sys.argv[1], 'excel'), (sys.argv[2], 'excel'),\n"
      "                      (sys.argv[3], 'excel-tab'), (sys.argv[4], 'excel-tab')):\n"
      "    with open(path, newline='') as f:\n"
      "        reader = csv.reader(f) if dialect == 'excel' else csv.reader(f, dialect)\n"
      "        files.append('\\x1e'.join('\\x1f'.join(row) for row in reader))\n"
      "with open(sys.argv[5], encoding='utf-8') as f:\n"
      "    files.append('\\x1f'.join(p['population'] for p in json.load(f)['populations']))\n"
      "sys.stdout.write('\\x1d'.join(files))\n";
  WriteFile(dir.File("read.py"), script);
  // The order of the paths must match sys.argv in the script: CSV, its totals, TSV, its totals,
  // then JSON.
  const std::string command = "python3 '" + dir.File("read.py") + "' '" + dir.File("t.csv") + "' '" +
                              dir.File("t.totals.csv") + "' '" + dir.File("t.tsv") + "' '" +
                              dir.File("t.totals.tsv") + "' '" + dir.File("t.json") + "' > '" +
                              dir.File("python.out") + "'";
  // A missing python3 also ends in a nonzero status. The test stops here, because the output file
  // would have nothing useful to compare.
  ASSERT_EQ(0, std::system(command.c_str()));
  // Joins rows as the script does, and must use the same bytes. None of the names contains them,
  // so different cells can't join to the same text.
  auto joined = [](const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r > 0) text += '\x1e';
      for (std::size_t f = 0; f < rows[r].size(); ++f) text += (f > 0 ? "\x1f" : "") + rows[r][f];
    }
    return text;
  };
  std::string names;
  // The plain names, without NameCell, since the script takes this last part from the JSON file.
  for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) names += (i > 0 ? "\x1f" : "") + kAwkwardNames[i];
  const std::string expected = joined(ReadDelimited(ReadFile(dir.File("t.csv")), ',')) + '\x1d' +
                               joined(ReadDelimited(ReadFile(dir.File("t.totals.csv")), ',')) + '\x1d' +
                               joined(ReadDelimited(ReadFile(dir.File("t.tsv")), '\t')) + '\x1d' +
                               joined(ReadDelimited(ReadFile(dir.File("t.totals.tsv")), '\t')) + '\x1d' +
                               names;
  // Both sides read the same files, so agreement also confirms that ReadDelimited, on which the
  // other tests rely, splits them as Python does.
  EXPECT_EQ(expected, ReadFile(dir.File("python.out")));
  // The names are read back as they were, after the header row, those that
  // a spreadsheet would run behind a single quote.
  const auto rows = ReadDelimited(ReadFile(dir.File("t.csv")), ',');
  for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) EXPECT_EQ(NameCell(kAwkwardNames[i]), rows[i + 1][0]);
  // The name at index 10 stands in row 11, after the header. Its text is spelled out so that
  // NameCell is not checked only against itself.
  EXPECT_EQ("'=HYPERLINK(\"x\")", rows[11][0]);
  ExpectDelimitedHolds(products, ReadFile(dir.File("t.tsv")), ReadFile(dir.File("t.totals.tsv")), '\t');
}

TEST(TableExport, FormatFromTheFileName) {
  // The format follows from the last ending, in upper or lower case, and a dot is required: "json"
  // alone has none. The totals name gets its insert before that ending and keeps the case, as in
  // a.b.totals.Csv.
  const struct {
    const char* path;
    std::optional<TableFileFormat> format;
    const char* totals;  // for TSV and CSV
  } cases[] = {
      {"out.json", TableFileFormat::Json, nullptr},
      {"OUT.JSON", TableFileFormat::Json, nullptr},
      {"out.tsv", TableFileFormat::Tsv, "out.totals.tsv"},
      {"dir.x/out.csv", TableFileFormat::Csv, "dir.x/out.totals.csv"},
      {"a.b.Csv", TableFileFormat::Csv, "a.b.totals.Csv"},
      {".tsv", TableFileFormat::Tsv, ".totals.tsv"},
      {"out.txt", std::nullopt, nullptr},
      {"json", std::nullopt, nullptr},
      {"out.json.txt", std::nullopt, nullptr},
      {"out.", std::nullopt, nullptr},
      {"-", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.format, TableFileFormatOf(c.path)) << c.path;
    // Null for JSON, whose single file holds the totals too, and for names without a format.
    if (c.totals) {
      EXPECT_EQ(c.totals, TotalsPath(c.path)) << c.path;
    }
  }
  const RunProducts products = testing::TableProducts(testing::ThreeByThree());
  // An unknown ending must throw instead of falling back to some format.
  EXPECT_THROW_MSG(TableFiles(products, "out.txt"), EInOutError,
                   "Cannot write 'out.txt': a table file name ends in .json, .tsv or .csv");
  EXPECT_EQ(1u, TableFiles(products, "out.json").size());
  EXPECT_EQ("out.totals.csv", TableFiles(products, "out.csv").at(1).path);
  // The provenance name is added after the full file name, unlike the totals. The positions in the
  // list matter: totals at 1, provenance at 2.
  EXPECT_EQ("out.csv.provenance.json", TableFiles(products, "out.csv").at(2).path);
  EXPECT_EQ(RunJson(products, ""), TableFiles(products, "out.csv").at(2).text);
}

TEST(TableExport, ANegativeVarHkFailsAsInTheReport) {
  RunProducts products = testing::TableProducts(testing::ThreeByThree());
  // Tiny but below zero, so the square root for Hk_se has no real value. Each export must throw
  // like the report instead of writing a NaN or an empty cell.
  products.results.VarHk[2] = -1e-300;
  EXPECT_THROW_MSG(ReportText(products.results), EInvalidOp, "Invalid floating point operation");
  EXPECT_THROW_MSG(JsonText(products), EInvalidOp, "Invalid floating point operation");
  EXPECT_THROW_MSG(TableFiles(products, "out.csv"), EInvalidOp, "Invalid floating point operation");
}

}  // namespace
}  // namespace vantrel
