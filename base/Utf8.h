// What is UTF-8: the one test of a byte sequence, shared by the messages
// (which escape what is not) and the JSON files (which must hold only
// UTF-8).
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at
// text[i], or 0: no overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace vantrel
