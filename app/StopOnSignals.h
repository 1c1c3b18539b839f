// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a run of vantrel-batch ask the
// run to stop (base/StopRequest.h) instead of ending the process at once:
// the run stops at its next safe point, with every file whole or as it was,
// and exits with the status of an interrupted run.
#pragma once

#include <csignal>
#include <iterator>

namespace vantrel {

class StopOnSignals {
 public:
  // Takes the signals over until destroyed.
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)];
};

}  // namespace vantrel
