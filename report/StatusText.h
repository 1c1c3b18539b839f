// The status text box as the core sees it: emptied at the start of a run and
// given a line when the report is complete.
#pragma once

#include <string>

namespace vantrel {

class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void ClearStatusText() = 0;
  virtual void AddStatusLine(const std::string& line) = 0;
};

}  // namespace vantrel
