// Fuzzes a whole run, from the bytes of an input file to the report appended
// to an output file: either one complete report is appended, or the run fails
// with one of the program's own failure types and the output file stays
// empty.
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "report/Report.h"
#include "run/RunCommand.h"

namespace {

// Counts the status lines; a run that ends the program or shows anything
// other than a failure of the program's own types is a finding.
class CountingInterface : public vantrel::UserInterface {
 public:
  void ClearStatusText() override { lines = 0; }
  void AddStatusLine(const std::string& line) override { lines += line == "Analysis Complete"; }
  void ShowErrorBox(const std::string&) override {}
  void ShowPlainBox(const std::string&, const std::string&) override {}
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override {
    if (!dynamic_cast<const vantrel::Exception*>(&failure)) std::abort();
  }
  int lines = 0;
};

// One report: the title line, ten more lines, then one line per population,
// each ending with CR LF, and nothing but the report's own characters.
bool IsOneReport(const std::string& text, int32_t populations) {
  constexpr std::string_view kTitle = "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r\r\n";
  if (text.compare(0, kTitle.size(), kTitle) != 0) return false;
  long lines = 0;
  for (std::size_t i = kTitle.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (text[i - 1] != '\r') return false;
      ++lines;
    } else if (c == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') return false;
    } else if (!(c >= ' ' && c <= '~')) {
      return false;
    }
  }
  return text.back() == '\n' && lines == 10L + populations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  using namespace vantrel;
  const auto header = fuzzing::PeekHeader(bytes, size);
  if (header && !fuzzing::WithinBudget(*header)) return -1;
  const fuzzing::MemoryFile input(bytes, size);
  const fuzzing::MemoryFile output(nullptr, 0);
  CountingInterface ui;
  RunRequest request;
  request.inputPath = input.Path();
  request.outputs.push_back(std::make_shared<ReportOutput>(output.Path()));
  if (RunCommand(ui).Run(request).outcome != RunOutcome::Completed) {
    if (!output.Contents().empty() || ui.lines != 0) std::abort();
    return 0;
  }
  // A run completes only from a well-formed header.
  if (!header || ui.lines != 1 || !IsOneReport(output.Contents(), header->nbPop)) std::abort();
  return 0;
}
