// What a computation or a file operation may tell the user while it goes
// on, without failing: each is told a line of text.
#pragma once

#include <functional>
#include <string>

namespace vantrel {

// That it waits for another program's lock on a file.
using WaitNotice = std::function<void(const std::string&)>;

// What it noticed without failing.
using WarningNotice = std::function<void(const std::string&)>;

}  // namespace vantrel
