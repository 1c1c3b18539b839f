// Waiting for another program's lock on the output file, on every platform:
// the run says once that it waits, honours a stop asked for meanwhile, and
// gives up after kLockWaitSeconds (report/AppendFile.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/Notices.h"
#include "report/AppendFile.h"

namespace vantrel {

// What a run tells on the way, and how long it waits for a lock.
struct Notices {
  const WaitNotice& onWait;
  const WarningNotice& onWarning;
  std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
  bool told = false;
};

// Asks for the lock through tryLock (true: taken; false: another program
// holds it; it raises on any other failure) until it is taken, pausing
// between tries; raises EInOutError naming path once the deadline passes.
void WaitForLock(const std::function<bool()>& tryLock, const std::string& path, Notices& notices);

}  // namespace vantrel
