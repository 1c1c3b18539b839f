// ShownPath: a file name as it is put into a message, between single quotes,
// with every byte that a terminal could take for a control (C0 and C1
// controls, DEL, bytes that are not UTF-8) and the backslash itself shown as
// \xNN, so that a message never moves the cursor or changes the terminal.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

inline std::string ShownPath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string shown = "'";
  auto escape = [&](unsigned char c) {
    shown += "\\x";
    shown += hex[c >> 4];
    shown += hex[c & 15];
  };
  for (std::size_t i = 0; i < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of a character that is not a control is kept.
    const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool valid = length > 0 && c < 0xF5 && i + length <= path.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(path[i + k]) & 0xC0) == 0x80;
    }
    // C1 controls (U+0080 to U+009F) are escaped too.
    if (valid && c == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0) valid = false;
    if (valid) {
      shown.append(path, i, length);
      i += length;
    } else {
      escape(c);
      ++i;
    }
  }
  return shown + "'";
}

}  // namespace vantrel
