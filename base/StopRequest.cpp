// The stop request: one lock-free flag, which a signal handler may set.
#include "base/StopRequest.h"

#include <atomic>

#include "base/Errors.h"

namespace vantrel {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the flag");

}  // namespace

void RequestStop() noexcept { stopRequested.store(true, std::memory_order_relaxed); }

void ClearStopRequest() noexcept { stopRequested.store(false, std::memory_order_relaxed); }

bool StopRequested() noexcept { return stopRequested.load(std::memory_order_relaxed); }

void HonourStopRequest() {
  if (StopRequested()) throw EInterrupted();
}

}  // namespace vantrel
