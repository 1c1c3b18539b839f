/*
 * Cuts the folder and everything from the first point off a path, then sets the case of the ASCII
 * letters.
 */
#include "app/ApplicationTitle.h"

namespace vantrel {

std::string ApplicationTitle(const std::string& programPath) {
  const std::size_t slash = programPath.find_last_of('/');
  // Without a slash the name starts at 0.
  std::string title = programPath.substr(slash == std::string::npos ? 0 : slash + 1);
  title = title.substr(0, title.find('.'));
  for (std::size_t i = 0; i < title.size(); ++i) {
    char& c = title[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return title;
}

}  // namespace vantrel
