// The end of a warning that names the first of several places alike: how
// many more there are, and the names of up to kNamedOthers of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

constexpr std::size_t kNamedOthers = 5;

// "; so does 1 more population: A" or "; so do 9 more populations: A, B,
// C, D, E, ..."; names holds the first of the others (at most kNamedOthers)
// as the message shows them. Empty when there are no others.
inline std::string SoDoMore(std::size_t more, const std::string& kind,
                            const std::vector<std::string>& names) {
  if (more == 0) return "";
  std::string text = "; so " + std::string(more == 1 ? "does " : "do ") + std::to_string(more) +
                     " more " + kind + (more == 1 ? "" : "s") + ": ";
  for (std::size_t k = 0; k < names.size(); ++k) text.append(k == 0 ? "" : ", ").append(names[k]);
  if (more > kNamedOthers) text += ", ...";
  return text;
}

}  // namespace vantrel
