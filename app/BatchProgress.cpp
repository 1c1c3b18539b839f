/*
 * Counts replicates for the caller, which calls the object after each one; the first call past one
 * second shows the line, and the destructor ends it with a line break if it was ever shown.
 */
#include "BatchProgress.h"

#include <cstdio>

#include "base/StopRequest.h"

namespace vantrel {

BatchProgress::BatchProgress(std::ostream* terminal, int32_t total)
    : terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

BatchProgress::~BatchProgress() {
  if (shown_) *terminal_ << '\n' << std::flush;
}

void BatchProgress::operator()(int32_t done) {
  HonourStopRequest();
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The 200 ms limit is waived once done reaches total_, so the final count is written.
  if (elapsed < 1 || (now - lastShown_ < std::chrono::milliseconds(200) && done < total_)) return;
  lastShown_ = now;
  shown_ = true;
  const double rate = done / elapsed;
  char line[160];
  std::snprintf(line, sizeof line, "\rbootstrap: %d of %d replicates, %.1f a second, about %.0f s left ",
                done, total_, rate, (total_ - done) / rate);
  *terminal_ << line << std::flush;
}

}  // namespace vantrel
