/*
 * Carries one request from its checks to its written outputs and reports the ending through the
 * user interface. Run does the checking, reading, computing and writing inside one try block, so a
 * standard exception from these stages reaches Fail, which classifies it, notifies the user and
 * builds the result. Notify acts on the table row it is given, for success and failure alike.
 */
#include "run/RunCommand.h"

#include <new>
#include <utility>

#include "analysis/ComputeProducts.h"
#include "analysis/Parallel.h"
#include "base/Shown.h"
#include "base/StopRequest.h"
#include "input/TableReader.h"
#include "run/PathClashes.h"

namespace vantrel {
namespace {

// What every output of the request needs, together.
OutputNeeds NeedsOf(const RunRequest& request) {
  OutputNeeds needs;
  for (const auto& output : request.outputs) needs = Combined(needs, output->Needs());
  return needs;
}

}  // namespace

// The failure may be null only for StatusLine and ErrorBox rows, since the other two notices
// dereference it. Run passes null just for Completed and FilesNotChosen, which have such rows.
void RunCommand::Notify(const OutcomeRow& row, const std::exception* failure) {
  switch (row.notice) {
    case Notice::StatusLine:
      ui_.AddStatusLine("Analysis Complete");
      break;
    case Notice::ErrorBox:
      ui_.ShowErrorBox(row.boxText);
      break;
    case Notice::OutOfRangeBox:
      ui_.ShowPlainBox("out of range", failure->what());
      ui_.AddStatusLine("PROBLEME");
      ui_.RequestTerminate();
      break;
    case Notice::FailureReport:
      ui_.ShowFailureReport(*failure);
      break;
  }
}

RunResult RunCommand::Fail(const std::exception& failure) {
  const RunOutcome outcome = ClassifyFailure(failure);
  Notify(RowOf(outcome), &failure);
  return {outcome, failure.what()};
}

RunResult RunCommand::Run(const RunRequest& request) {
  if (request.inputPath.empty() || request.outputs.empty()) {
    Notify(RowOf(RunOutcome::FilesNotChosen), nullptr);
    return {RunOutcome::FilesNotChosen, ""};
  }
  SetWorkerThreads(request.workerThreads);
  try {
    CheckPathClashes(request);
    const OutputNeeds needs = NeedsOf(request);
    InputTable table = ReadTable(request.inputPath, request.readOptions);
    // Copied now because the table is moved into ComputeProducts below, while the hash is wanted
    // afterwards for the products.
    const std::string inputSha256 = table.InputSha256;
    for (const std::string& notice : table.Notices) ui_.ShowNotice(notice);
    for (const std::string& warning : table.Warnings) ui_.ShowWarning(warning);
    HonourStopRequest();
    ui_.ClearStatusText();
    // Stays 0 when no output asks for a bootstrap; otherwise it is the total shown with each
    // progress call.
    const int32_t replicates = needs.bootstrap ? needs.bootstrap->replicates : 0;
    RunProducts products =
        ComputeProducts(std::move(table), InputName(request.inputPath), needs,
                        [this](const std::string& warning) { ui_.ShowWarning(warning); },
                        [this, replicates](int32_t done) { ui_.ShowProgress(done, replicates); });
    products.inputName = request.inputPath;
    products.inputSha256 = inputSha256;
    products.arguments = request.arguments;
    const OutputNotes notes{[this](const std::string& line) { ui_.ShowWait(line); },
                            [this](const std::string& warning) { ui_.ShowWarning(warning); }};
    std::string written;  // the files written so far, for a stop
    for (const auto& output : request.outputs) {
      try {
        // Inside the inner try, so that a stop noticed between two outputs also names the files
        // already written.
        HonourStopRequest();
        output->Write(products, notes);
      } catch (const EInterrupted&) {
        // With no output finished, the original interruption goes on unchanged; otherwise a new
        // one lists the finished paths, separated by commas.
        if (written.empty()) throw;
        throw EInterrupted(written + " written whole before the stop, nothing after");
      }
      for (const std::string& path : output->Paths()) written += (written.empty() ? "" : ", ") + ShownPath(path);
    }
  } catch (const std::bad_alloc&) {
    // The allocator's own text says little: the documented message instead.
    return Fail(EOutOfMemory("Out of memory"));
  } catch (const std::exception& failure) {
    return Fail(failure);
  }
  Notify(RowOf(RunOutcome::Completed), nullptr);
  return {RunOutcome::Completed, ""};
}

}  // namespace vantrel
