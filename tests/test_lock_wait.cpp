// The wait for the output file's lock: taken at once without a word; taken
// after some tries with one notice; given up at the deadline with the
// documented message; left at once when a stop is asked for.
#include "report/LockWait.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/StopRequest.h"

namespace vantrel {
namespace {

struct Waiting {
  std::vector<std::string> told;
  WaitNotice onWait = [this](const std::string& line) { told.push_back(line); };
  WarningNotice onWarning;
  Notices notices{onWait, onWarning};
};

TEST(LockWait, TakenAtOnceOrAfterTriesWithOneNotice) {
  for (const int busyTries : {0, 1, 5}) {
    SCOPED_TRACE(busyTries);
    Waiting waiting;
    int tries = 0;
    WaitForLock([&] { return tries++ >= busyTries; }, "out.txt", waiting.notices);
    EXPECT_EQ(busyTries + 1, tries);
    const std::vector<std::string> once = {
        "Waiting for the output file 'out.txt': another program holds it locked"};
    EXPECT_EQ(busyTries == 0 ? std::vector<std::string>{} : once, waiting.told);
  }
}

TEST(LockWait, GivesUpAtTheDeadline) {
  Waiting waiting;
  waiting.notices.deadline = std::chrono::steady_clock::now();
  try {
    WaitForLock([] { return false; }, "out.txt", waiting.notices);
    FAIL() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_STREQ("Cannot lock the output file 'out.txt': another program kept it locked for 10 seconds",
                 failure.what());
  }
  EXPECT_EQ(1u, waiting.told.size());
}

TEST(LockWait, AStopAskedForEndsTheWait) {
  Waiting waiting;
  RequestStop();
  EXPECT_THROW(WaitForLock([] { return false; }, "out.txt", waiting.notices), EInterrupted);
  ClearStopRequest();
  // A lock taken at once is taken even then: the stop is honoured later.
  RequestStop();
  EXPECT_NO_THROW(WaitForLock([] { return true; }, "out.txt", waiting.notices));
  ClearStopRequest();
}

}  // namespace
}  // namespace vantrel
