// Progress of the bootstrap's replicates on standard error, for vantrel-batch:
// a line rewritten in place (replicates done, rate, time left), shown only
// once the work has run for a second, and only when standard error is a
// terminal and the user did not ask for quiet. A stop asked for (Ctrl-C) is
// honoured at the next replicate boundary, before anything is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace vantrel {

class BatchProgress {
 public:
  // Shows the line on `terminal` when it is given (nullptr: silent).
  BatchProgress(std::ostream* terminal, int32_t total);
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // After each replicate; raises EInterrupted once a stop was asked for.
  void operator()(int32_t done);

 private:
  std::ostream* terminal_;
  int32_t total_;
  std::chrono::steady_clock::time_point start_, lastShown_;
  bool shown_ = false;
};

}  // namespace vantrel
