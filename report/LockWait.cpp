// The wait for the output file's lock.
#include "report/LockWait.h"

#include <algorithm>
#include <thread>

#include "base/Errors.h"
#include "base/Shown.h"
#include "base/StopRequest.h"

namespace vantrel {

void WaitForLock(const std::function<bool()>& tryLock, const std::string& path, Notices& notices) {
  auto pause = std::chrono::milliseconds(1);
  while (!tryLock()) {
    // The flag lives in notices, so a later wait with the same object stays silent.
    if (!notices.told) {
      notices.told = true;
      if (notices.onWait) {
        notices.onWait("Waiting for the output file " + ShownPath(path) +
                       ": another program holds it locked");
      }
    }
    HonourStopRequest();
    // Tested only after a failed try, so the lock is asked for at least once even when the
    // deadline has passed.
    if (std::chrono::steady_clock::now() >= notices.deadline) {
      throw EInOutError("Cannot lock the output file " + ShownPath(path) + ": another program kept it locked for " +
                        std::to_string(kLockWaitSeconds) + " seconds");
    }
    std::this_thread::sleep_for(pause);
    // The pauses grow 1, 2, 4, 8, 16, 32 and then stay at 50 milliseconds.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace vantrel
