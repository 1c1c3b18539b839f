// Shared test fixtures: temporary files, the worked example tables, a
// recording user interface and a way to run vantrel-batch.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/AnalysisData.h"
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

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

// The 3 x 3 table used throughout: alleles by rows, populations by columns,
// rarefied to 2 genes.
inline InputTable ThreeByThree() { return TableData({{2, 0, 1}, {1, 3, 1}, {1, 1, 0}}, 2); }

// Three populations of two alleles: (5, 5), (10, 0) and (0, 10).
inline InputTable ThreePopulationsTwoAlleles() { return TableData({{5, 10, 0}, {5, 0, 10}}, 2); }

// The counts of a table, population by population.
inline std::vector<std::vector<double>> CountsByPopulation(const InputTable& table) {
  std::vector<std::vector<double>> populations;
  for (int32_t p = 1; p <= table.NbPop; ++p) {
    populations.emplace_back();
    for (int32_t a = 1; a <= table.NbAll; ++a) populations.back().push_back(table.Counts[a][p]);
  }
  return populations;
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

// Runs vantrel-batch with the given arguments (each quoted for the shell).
inline BatchRun RunBatch(const std::vector<std::string>& arguments) {
  TempDir streams;
  auto quoted = [](const std::string& text) { return std::string(1, '\'').append(text).append("'"); };
  std::string command = quoted(VANTREL_BATCH);
  for (const std::string& argument : arguments) command.append(" ").append(quoted(argument));
  command.append(" >").append(quoted(streams.File("out")));
  command.append(" 2>").append(quoted(streams.File("err")));
  const int status = std::system(command.c_str());
  return {WEXITSTATUS(status), ReadFile(streams.File("out")), ReadFile(streams.File("err"))};
}

}  // namespace vantrel::testing
