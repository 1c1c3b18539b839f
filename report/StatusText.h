// The status text box as the core sees it: emptied at the start of a run and
// given a line when the report is complete, and a notice while it waits.
#pragma once

#include <string>

namespace vantrel {

class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void ClearStatusText() = 0;
  virtual void AddStatusLine(const std::string& line) = 0;
  // A notice while a run goes on, such as waiting for another run's lock on
  // the output file. The window shows it in the status text box; vantrel-batch
  // on standard error.
  virtual void ShowNotice(const std::string& line) { AddStatusLine(line); }
};

}  // namespace vantrel
