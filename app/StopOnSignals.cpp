#include "StopOnSignals.h"

#include "base/StopRequest.h"

namespace vantrel {
namespace {

extern "C" void AskToStop(int) { RequestStop(); }

}  // namespace

StopOnSignals::StopOnSignals() {
  struct sigaction handler {};
  handler.sa_handler = AskToStop;
  sigemptyset(&handler.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &handler, &previous_[i]);
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

}  // namespace vantrel
