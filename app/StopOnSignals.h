// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a run of vantrel-batch ask the
// run to stop (base/StopRequest.h) instead of ending the process at once:
// the run stops at its next safe point, with every file whole or as it was,
// and exits with the status of an interrupted run. On Windows the console's
// Ctrl-C, Ctrl-Break and close events do the same (SetConsoleCtrlHandler);
// a closing console gives the process a few seconds only, as Windows allows.
#pragma once

#ifndef _WIN32
#include <csignal>
#include <iterator>
#endif

namespace vantrel {

class StopOnSignals {
 public:
  // Takes the signals over until destroyed.
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

#ifndef _WIN32
 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)];
#endif
};

}  // namespace vantrel
