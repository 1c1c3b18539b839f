// Shared test fixtures: temporary files, the worked example tables, random
// tables, a recording user interface and a way to run vantrel-batch.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisData.h"
#include "analysis/ComputeProducts.h"
#include "report/Report.h"
#include "run/RunCommand.h"

// Checks that a statement throws exactly this type with exactly this message.
#define EXPECT_THROW_MSG(statement, type, message)                                   \
  do {                                                                                 \
    try {                                                                              \
      statement;                                                                       \
      ADD_FAILURE() << "no exception from " #statement;                                \
    } catch (const type& e) {                                                          \
      EXPECT_EQ(std::string(message), e.what());                                       \
      EXPECT_EQ(typeid(type), typeid(e)) << "the exception is a subtype of " #type;    \
    } catch (const std::exception& e) {                                                \
      ADD_FAILURE() << "wrong exception type " << typeid(e).name() << ": " << e.what(); \
    }                                                                                  \
  } while (0)

namespace vantrel::testing {

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The names in a folder.
inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

inline std::string Fixture(const std::string& name) { return std::string(VANTREL_FIXTURES) + "/" + name; }

// A table given as rows of alleles, columns of populations.
inline InputTable TableData(std::initializer_list<std::initializer_list<double>> rows,
                            int32_t rarefactionSize) {
  InputTable data;
  data.NbAll = static_cast<int32_t>(rows.size());
  data.NbPop = static_cast<int32_t>(rows.begin()->size());
  data.RarefactionSize = rarefactionSize;
  data.Counts = Rtens4(rows.size() + 1, rows.begin()->size() + 1);
  int32_t a = 1;
  for (const auto& row : rows) {
    int32_t p = 1;
    for (double count : row) data.Counts[a][p++] = count;
    ++a;
  }
  return data;
}

// A table of whole counts, a third of them zero, the others from 1 to 12;
// sample sizes of a few to several dozen genes.
template <typename Random>
InputTable RandomWholeTable(Random& random, int32_t populations, int32_t alleles,
                            int32_t rarefactionSize) {
  InputTable table;
  table.NbAll = alleles;
  table.NbPop = populations;
  table.RarefactionSize = rarefactionSize;
  table.Counts = Rtens4(static_cast<std::size_t>(alleles) + 1,
                        static_cast<std::size_t>(populations) + 1);
  for (int32_t a = 1; a <= alleles; ++a) {
    for (int32_t p = 1; p <= populations; ++p) {
      const bool zero = std::uniform_int_distribution<int>(0, 2)(random) == 0;
      table.Counts[a][p] = zero ? 0 : std::uniform_int_distribution<int>(1, 12)(random);
    }
  }
  return table;
}

// The text of an input file: the header line "NbAll NbPop n", then one line
// per population holding its counts (counts[p][a], population p + 1) as
// written by countText.
template <typename CountText>
std::string InputFileText(int32_t nbAll, int32_t nbPop, int32_t rarefactionSize,
                          const CountText& countText, const std::string& headerNote = "") {
  std::string text = std::to_string(nbAll) + " " + std::to_string(nbPop) + " " +
                     std::to_string(rarefactionSize) + headerNote + "\r\n";
  for (int32_t p = 1; p <= nbPop; ++p) {
    for (int32_t a = 1; a <= nbAll; ++a) {
      if (a > 1) text += ' ';
      text += countText(a, p);
    }
    text += "\r\n";
  }
  return text;
}

// The 3 x 3 table used throughout: alleles by rows, populations by columns,
// rarefied to 2 genes; and the same table as a native file's text.
inline const std::string kThreeByThreeText = "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n";
inline InputTable ThreeByThree() { return TableData({{2, 0, 1}, {1, 3, 1}, {1, 1, 0}}, 2); }

// The products of a run of a table as the table files get them (the
// rarefaction curve at n, and as asked the intervals), read from inputName.
inline RunProducts TableProducts(const InputTable& table, const std::string& inputName = "in.txt",
                                 OutputNeeds needs = {CurveExtent::AtRarefactionSize, false, {}}) {
  RunProducts products = ComputeProducts(InputTable(table), inputName, needs);
  products.inputName = inputName;
  return products;
}

// The SHA-256 of a file as sha256sum prints it.
inline std::string Sha256Sum(const std::string& path) {
  TempDir dir;
  const std::string command = "sha256sum < '" + path + "' > '" + dir.File("sum") + "'";
  EXPECT_EQ(0, std::system(command.c_str()));
  return ReadFile(dir.File("sum")).substr(0, 64);
}

// Three populations of two alleles: (5, 5), (10, 0) and (0, 10).
inline InputTable ThreePopulationsTwoAlleles() { return TableData({{5, 10, 0}, {5, 0, 10}}, 2); }

// Counts of the kinds that real and odd tables hold: mostly zeros and small
// whole numbers, some halves and other fractions, a few negative and a few
// large values.
inline double RandomCount(std::mt19937& random, double zeroShare) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double kind = unit(random);
  if (kind < zeroShare) return 0;
  if (kind < 0.80) return std::uniform_int_distribution<int>(1, 12)(random);
  if (kind < 0.88) return std::uniform_int_distribution<int>(0, 8)(random) + 0.5;
  if (kind < 0.93) return std::uniform_int_distribution<int>(1, 40)(random) / 10.0;
  if (kind < 0.97) return -std::uniform_int_distribution<int>(1, 3)(random);
  return std::uniform_int_distribution<int>(100, 5000)(random);
}

// A random table of these sizes with counts as above and a rarefaction size
// from a few odd and usual ones: many such tables complete, the others fail
// in each of the usual ways.
inline InputTable RandomTable(std::mt19937& random, int32_t nbPop, int32_t nbAll) {
  InputTable data;
  data.NbPop = nbPop;
  data.NbAll = nbAll;
  const int32_t sizes[] = {-2, 0, 1, 2, 3, 4, 6, 10, 40};
  data.RarefactionSize = sizes[std::uniform_int_distribution<int>(0, 8)(random)];
  data.Counts = Rtens4(static_cast<std::size_t>(nbAll) + 1, static_cast<std::size_t>(nbPop) + 1);
  const double zeroShare = std::uniform_real_distribution<double>(0.0, 0.7)(random);
  for (int32_t a = 1; a <= nbAll; ++a) {
    for (int32_t p = 1; p <= nbPop; ++p) data.Counts[a][p] = RandomCount(random, zeroShare);
  }
  return data;
}

// The counts of a table, population by population.
inline std::vector<std::vector<double>> CountsByPopulation(const InputTable& table) {
  std::vector<std::vector<double>> populations;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    populations.emplace_back();
    for (int32_t a = 1; a <= table.NbAll; ++a) populations.back().push_back(table.Counts[a][p]);
  }
  return populations;
}

// A request for the report of input in output, as the window makes it.
inline RunRequest ReportRequest(const std::string& input, const std::string& output,
                                const ReadOptions& options = {}) {
  RunRequest request;
  request.inputPath = input;
  request.readOptions = options;
  request.outputs.push_back(std::make_shared<ReportOutput>(output));
  return request;
}

// A user interface that records what the run command shows.
class RecordingInterface : public UserInterface {
 public:
  std::vector<std::string> status;
  std::vector<std::string> errorBoxes, plainBoxes, failureReports;
  std::vector<std::string> warnings, notices;
  bool terminateRequested = false;

  void ClearStatusText() override { status.clear(); }
  void AddStatusLine(const std::string& line) override { status.push_back(line); }
  void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  void ShowPlainBox(const std::string& text, const std::string&) override {
    plainBoxes.push_back(text);
  }
  void RequestTerminate() override { terminateRequested = true; }
  void ShowFailureReport(const std::exception& failure) override {
    failureReports.push_back(failure.what());
  }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }
};

struct BatchRun {
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
};

// Runs vantrel-batch with the given arguments (each quoted for the shell),
// after the shell's own text in front, if any (a resource limit, another
// user, standard input).
inline BatchRun RunBatch(const std::vector<std::string>& arguments, const std::string& front = "") {
  TempDir streams;
  auto quoted = [](const std::string& text) { return std::string(1, '\'').append(text).append("'"); };
  std::string command = front + quoted(VANTREL_BATCH);
  for (const std::string& argument : arguments) command.append(" ").append(quoted(argument));
  command.append(" >").append(quoted(streams.File("out")));
  command.append(" 2>").append(quoted(streams.File("err")));
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadFile(streams.File("out")), ReadFile(streams.File("err"))};
}

// The shell's text in front of a command (RunBatch's front) that runs it as
// a user without privileges: nothing when this is not root, otherwise as
// nobody through setpriv (util-linux).
inline std::string AsNonRoot() {
  return ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

// Runs vantrel-batch on an input it must refuse, once onto an existing
// output and once onto a new one: the exit status and standard error are
// these, the existing output keeps its bytes and the new one is not created.
inline void ExpectRefusedLeavingOutputsAlone(const std::string& input, int exitStatus,
                                             const std::string& standardError) {
  TempDir dir;
  const std::string earlier = "kept\x1A tail";
  WriteFile(dir.File("out.txt"), earlier);
  const BatchRun run = RunBatch({input, dir.File("out.txt")});
  EXPECT_EQ(exitStatus, run.exitStatus);
  EXPECT_EQ(standardError, run.standardError);
  EXPECT_EQ(earlier, ReadFile(dir.File("out.txt")));
  RunBatch({input, dir.File("new.txt")});
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
}

}  // namespace vantrel::testing
