// The well-formed UTF-8 sequences (Unicode's table 3-7).
#include "base/Utf8.h"

namespace vantrel {

// Checks one sequence by its lead byte, its length and its continuation bytes; IsUtf8 steps
// through a text with it and stops at the first 0. The caller must pass i below text.size(), since
// the lead byte is read unchecked.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5                                  ? 4
                                                                                            : 0;
  if (length == 0 || i + length > text.size()) return 0;
  // The second byte's range narrows after E0, ED, F0 and F4.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  // After ED a second byte above 9F would encode a surrogate.
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// An empty text passes, as the loop never runs.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace vantrel
