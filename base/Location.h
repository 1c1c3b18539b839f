// Where in an input file a message points: "file:line:column", as
// compilers write it; the column (and the line) left out when 0.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

inline std::string Location(const std::string& file, int64_t line, int64_t column = 0) {
  std::string text = file;
  if (line > 0) text.append(":").append(std::to_string(line));
  if (line > 0 && column > 0) text.append(":").append(std::to_string(column));
  return text;
}

}  // namespace vantrel
