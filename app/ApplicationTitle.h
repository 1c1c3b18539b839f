// The application's title, taken from the program file's name: the name
// without its folder, cut before its first point, first letter in upper case
// and every later letter in lower case ("/usr/bin/vantrel" gives "Vantrel").
// Letters are ASCII; other bytes pass unchanged.
#pragma once

#include <string>

namespace vantrel {

std::string ApplicationTitle(const std::string& programPath);

}  // namespace vantrel
