// One run of the run command on a thread of its own, so that the window
// keeps painting: it records what the run tells the user (status lines,
// boxes, warnings and notices) for the window to show once the run is over,
// counts the bootstrap's replicates as they are done, and stops at the next
// replicate when cancelled, before anything is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/RunRecord.h"
#include "run/RunCommand.h"

namespace vantrel {

class BackgroundRun final : private UserInterface {
 public:
  // Starts the run with these settings.
  explicit BackgroundRun(RunSettings settings);
  // Cancels the run and waits for its end.
  ~BackgroundRun() override;
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void Cancel() { cancelled_ = true; }
  bool Finished() const { return finished_; }
  // Bootstrap replicates done, of how many (0 of 0 without a bootstrap).
  int32_t Done() const { return done_; }
  int32_t Total() const { return total_; }

  // Once Finished: the outcome, the record for the results window (its
  // products only when the run completed) and every failure's text.
  const RunResult& Result() const { return result_; }
  const RunRecord& Record() const { return record_; }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void ClearStatusText() override {}
  void AddStatusLine(const std::string& /*line*/) override {}
  void ShowErrorBox(const std::string& text) override;
  void ShowPlainBox(const std::string& text, const std::string& detail) override;
  void RequestTerminate() override {}
  void ShowFailureReport(const std::exception& failure) override;
  void ShowWarning(const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowWait(const std::string& text) override { ShowNotice(text); }
  void ShowProgress(int32_t done, int32_t total) override;
  void Work();

  std::mutex mutex_;  // guards the record's messages and the failures while the run goes on
  RunRecord record_;
  std::vector<std::string> failures_;
  RunResult result_{RunOutcome::Completed, ""};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int32_t> done_{0};
  std::atomic<int32_t> total_{0};
  std::jthread thread_;  // last: started once every member is there
};

}  // namespace vantrel
