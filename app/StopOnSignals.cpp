// Stop requests from signals (POSIX) or console control events (Windows).
#include "StopOnSignals.h"

#ifdef _WIN32
#include "base/WindowsApi.h"
#endif

#include "base/StopRequest.h"

namespace vantrel {
namespace {

#ifdef _WIN32
// Runs on a thread of its own; TRUE: handled, the process goes on until the
// run reaches its next safe point. For a closing console, a logoff or a
// shutdown Windows ends the process as soon as the handler returns: the
// handler waits instead, so that the run ends first (or Windows ends it at
// its time limit, leaving the journal for the next run).
BOOL WINAPI AskToStop(DWORD event) {
  RequestStop();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    ::Sleep(INFINITE);
  }
  return TRUE;
}
#else
extern "C" void AskToStop(int) { RequestStop(); }
#endif

}  // namespace

#ifdef _WIN32

StopOnSignals::StopOnSignals() { ::SetConsoleCtrlHandler(AskToStop, TRUE); }

StopOnSignals::~StopOnSignals() { ::SetConsoleCtrlHandler(AskToStop, FALSE); }

#else

StopOnSignals::StopOnSignals() {
  struct sigaction handler {};
  handler.sa_handler = AskToStop;
  sigemptyset(&handler.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &handler, &previous_[i]);
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

#endif

}  // namespace vantrel
