// vantrel-batch INPUT OUTPUT: one analysis, as if both files had been chosen
// in the window and "Analysis of data" pressed once. Status lines go to
// standard output, message boxes and failures to standard error.
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "run/RunCommand.h"
#include "base/Version.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantrel-batch INPUT OUTPUT\n"
    "Analysis of diversity for haploid data: reads the table of haplotype counts\n"
    "in INPUT and appends the report to OUTPUT (created when missing, never emptied).\n";

// The usage text with the exit statuses of the table of outcomes.
std::string Usage() {
  std::ostringstream text;
  text << kUsage << "\nExit status:\n";
  for (const vantrel::OutcomeRow& row : vantrel::Outcomes()) {
    text << std::setw(3) << row.exitStatus << "  " << row.meaning << '\n';
  }
  return text.str();
}

class BatchInterface : public vantrel::UserInterface {
 public:
  void ClearStatusText() override {}
  void AddStatusLine(const std::string& line) override { std::cout << line << '\n' << std::flush; }
  void ShowErrorBox(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }
  void ShowPlainBox(const std::string& text, const std::string& detail) override {
    std::cerr << "vantrel-batch: " << text << " (" << detail << ")\n";
  }
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override {
    std::cerr << "vantrel-batch: " << failure.what() << '\n';
  }
  void ShowWarning(const std::string& text) override {
    std::cerr << "vantrel-batch: warning: " << text << '\n';
  }
  void ShowNotice(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << Usage();
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "vantrel-batch " << vantrel::kVersion << '\n';
    return 0;
  }
  if (argc != 3) {
    std::cerr << Usage();
    return 1;
  }
  BatchInterface ui;
  vantrel::RunCommand command(ui);
  command.InputFileName = argv[1];
  command.OutputFileName = argv[2];
  return vantrel::RowOf(command.BitBtnAnalyseClick().outcome).exitStatus;
}
