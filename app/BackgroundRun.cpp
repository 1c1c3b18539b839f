/*
 * Runs one analysis on a thread of its own and gathers its messages and result for another thread
 * to read. The run calls back into this object, whose overrides append each text under the mutex.
 * Work stores the result first and sets finished_ last, which is what lets the getters read
 * without a lock afterwards.
 */
#include "app/BackgroundRun.h"

#include <utility>

#include "base/Arithmetic.h"
#include "base/Errors.h"

namespace vantrel {

BackgroundRun::BackgroundRun(RunSettings settings) {
  record_.settings = std::move(settings);
  total_ = record_.settings.bootstrap ? record_.settings.bootstrap->replicates : 0;
  // The thread starts only now, because Work reads the settings stored above.
  thread_ = std::jthread([this] { Work(); });
}

BackgroundRun::~BackgroundRun() {
  // Cancelling only sets a flag that ShowProgress tests, so the join waits for the next replicate
  // or the run's end.
  Cancel();
  thread_.join();
}

void BackgroundRun::Work() {
  // The precision control belongs to each thread.
  SetExtendedPrecision();
  const auto kept = std::make_shared<const KeptProducts>(record_.settings.jackknife, record_.settings.bootstrap);
  const RunResult result = RunCommand(*this).Run(RequestOf(record_.settings, kept));
  {
    const std::lock_guard lock(mutex_);
    result_ = result;
    if (result.outcome == RunOutcome::Completed) record_.products = kept->Products();
  }
  finished_ = true;
}

void BackgroundRun::ShowErrorBox(const std::string& text) {
  const std::lock_guard lock(mutex_);
  failures_.push_back(text);
}

void BackgroundRun::ShowPlainBox(const std::string& text, const std::string& detail) {
  const std::lock_guard lock(mutex_);
  failures_.push_back(text + " (" + detail + ")");
}

void BackgroundRun::ShowFailureReport(const std::exception& failure) {
  const std::lock_guard lock(mutex_);
  failures_.push_back(failure.what());
}

void BackgroundRun::ShowWarning(const std::string& text) {
  const std::lock_guard lock(mutex_);
  record_.warnings.push_back(text);
}

void BackgroundRun::ShowNotice(const std::string& text) {
  const std::lock_guard lock(mutex_);
  record_.notices.push_back(text);
}

void BackgroundRun::ShowProgress(int32_t done, int32_t /*total*/) {
  done_ = done;
  if (cancelled_) throw EInterrupted();
}

}  // namespace vantrel
