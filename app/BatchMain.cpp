// vantrel-batch INPUT OUTPUT: one analysis, as if both files had been chosen
// in the window and "Analysis of data" pressed once. Status lines go to
// standard output, message boxes, notices and failures to standard error.
// vantrel-batch --recover OUTPUT puts the output file back after a run that
// was interrupted (report/AppendFile.h).
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "app/RunCommand.h"
#include "app/Version.h"
#include "base/Errors.h"
#include "report/AppendFile.h"

namespace {

using vantrel::RunOutcome;

constexpr const char* kUsage =
    "Usage: vantrel-batch INPUT OUTPUT\n"
    "       vantrel-batch --recover OUTPUT\n"
    "Analysis of diversity for haploid data: reads the table of haplotype counts\n"
    "in INPUT and appends the report to OUTPUT (created when missing, never emptied).\n"
    "With --recover, puts OUTPUT back as it was when a run was stopped while\n"
    "writing it (the next run does so too).\n"
    "\n"
    "Exit status:\n"
    "  0  the report was appended\n"
    "  1  wrong arguments\n"
    "  2  the input file cannot be opened or read\n"
    "  3  fewer than three populations\n"
    "  4  out of range (the failed check is named)\n"
    "  5  a malformed number in the input file\n"
    "  6  a floating-point failure (division by zero, invalid operation, overflow)\n"
    "  7  the output file cannot be written (or, with --recover, put back)\n"
    "  8  out of memory\n"
    "  9  a total beyond the 32-bit range\n"
    " 10  any other failure\n";

class BatchInterface : public vantrel::UserInterface {
 public:
  void ClearStatusText() override {}
  void AddStatusLine(const std::string& line) override { std::cout << line << '\n' << std::flush; }
  void ShowNotice(const std::string& line) override { std::cerr << "vantrel-batch: " << line << '\n'; }
  void ShowErrorBox(const std::string& text) override { std::cerr << "vantrel-batch: " << text << '\n'; }
  void ShowPlainBox(const std::string& text, const std::string& detail) override {
    std::cerr << "vantrel-batch: " << text << " (" << detail << ")\n";
  }
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override {
    std::cerr << "vantrel-batch: " << failure.what() << '\n';
  }
};

int ExitStatus(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Completed: return 0;
    case RunOutcome::FilesNotChosen: return 1;
    case RunOutcome::InputNotFound: return 2;
    case RunOutcome::TooFewPopulations: return 3;
    case RunOutcome::OutOfRange: return 4;
    case RunOutcome::MalformedInput: return 5;
    case RunOutcome::FloatingPoint: return 6;
    case RunOutcome::InputOutput: return 7;
    case RunOutcome::OutOfMemory: return 8;
    case RunOutcome::IntegerOverflow: return 9;
    case RunOutcome::OtherFailure: return 10;
  }
  return 10;
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "vantrel-batch " << vantrel::kVersion << '\n';
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--recover") {
    try {
      std::cout << vantrel::RecoverFile(argv[2], [](const std::string& line) {
        std::cerr << "vantrel-batch: " << line << '\n';
      }) << '\n';
      return 0;
    } catch (const vantrel::EInOutError& failure) {
      std::cerr << "vantrel-batch: " << failure.what() << '\n';
      return 7;
    }
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 1;
  }
  vantrel::AnalysisData data;
  BatchInterface ui;
  vantrel::RunCommand command(data, ui);
  command.InputFileName = argv[1];
  command.OutputFileName = argv[2];
  return ExitStatus(command.BitBtnAnalyseClick().outcome);
}

// Out of memory outside the run command too gives the documented message.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("vantrel-batch: Out of memory\n", stderr);
    return 8;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vantrel-batch: %s\n", failure.what());
    return 10;
  }
}
